/*
 * Lets a test see when another connection blocks on a lock, answer modal windows as they appear,
 * and wait for a window to activate. LockWait::watch must run on the other connection before
 * waited asks through the test's own connection. On SQLite, watch swaps in a busy handler that
 * records the wait; on the server, it stores the other backend's process id for pg_locks.
 * ModalAnswer polls every 10 ms.
 */
#include "waiting.h"
#include "core/database.h"
#include <QApplication>
#include <QDialog>
#include <QSqlDriver>
#include <QTest>
#include <sqlite3.h>

void LockWait::watch(Database &other)
{
    if (other.isServer()) {
        m_backend = other.scalar(QStringLiteral("select pg_backend_pid()")).toInt();
    } else {
        // Read before the handler is replaced, because setting a busy handler in SQLite clears the
        // connection's busy timeout.
        m_busyTimeout = other.scalar(QStringLiteral("pragma busy_timeout")).toInt();
        const QVariant h = other.handle().driver()->handle();
        // The Qt SQLite driver exposes its handle as a QVariant of type sqlite3*.
        if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
            qFatal("no SQLite handle to watch");
        sqlite3_busy_handler(*static_cast<sqlite3 *const *>(h.constData()), &LockWait::busy, this);
    }
    m_watching = true;
}

int LockWait::busy(void *self, int attempt)
{
    auto *w = static_cast<LockWait *>(self);
    if (attempt == 0)
        w->m_busySince.start();
    // For example, with a 5000 ms timeout the handler sleeps 1 ms per attempt until 5000 ms have
    // passed since attempt 0. A timeout of 0 returns at once without setting m_busy.
    if (w->m_busySince.elapsed() >= w->m_busyTimeout)
        return 0;  // SQLITE_BUSY, as the connection's own time-out gives it
    w->m_busy = true;
    sqlite3_sleep(1);
    return 1;
}

bool LockWait::waited(Database &own) const
{
    if (!m_watching)
        return false;
    if (!own.isServer())
        return m_busy || own.writersWaiting() > 0;  // for SQLite's lock, or in the writers' queue
    // pg_locks is read anew each time, also inside a transaction (pg_stat_activity is not).
    return own.hasRow(QStringLiteral("select 1 from pg_locks where pid = :pid and not granted"),
                      {{QStringLiteral("pid"), int(m_backend)}});
}

ModalAnswer::ModalAnswer(std::function<bool(QWidget *)> answer) : m_answer(std::move(answer))
{
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswer::look);
    m_timer.start(10);
}

void ModalAnswer::look()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return;
    // Each accepted window is counted for answered(), and the unanswered clock is not touched.
    if (m_answer(modal)) {
        ++m_answered;
        return;
    }
    // A different unanswered modal restarts the five-second clock.
    if (modal != m_unanswered) {
        m_unanswered = modal;
        m_unansweredSince.start();
        return;
    }
    if (m_unansweredSince.elapsed() < 5000)
        return;
    const QString what = QString::fromLatin1(modal->metaObject()->className()) + QStringLiteral(" \"")
        + modal->windowTitle() + QStringLiteral("\"");
    QTest::qFail(qPrintable(QStringLiteral("a modal window nobody answers stayed open: ") + what), __FILE__, __LINE__);
    // Rejecting lets the dialog's exec return, so the test can go on to report its failure.
    if (auto *dialog = qobject_cast<QDialog *>(modal))
        dialog->reject();
    else
        modal->close();
}

void showActive(QWidget *w)
{
    w->show();
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w))
        QTest::qFail(qPrintable(QStringLiteral("the window did not become active: ")
                                + QString::fromLatin1(w->metaObject()->className())),
                     __FILE__, __LINE__);
}
