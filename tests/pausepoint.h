// Two connections meeting at a chosen moment, on either engine: a trigger stops one connection's
// transaction just before a statement on a table, and while it is stopped the test sends a second
// connection in and sees it wait (for a lock, or for SQLite's write lock) or finish. Nothing is
// timed: each step waits for a state the engine shows.
#pragma once
#include "core/database.h"
#include "core/writerqueue.h"
#include <QCoreApplication>
#include <QSet>
#include <QSqlDriver>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <sqlite3.h>

// A connection of its own running one action in a thread of its own.
class Contender;

// Stops the transaction that runs `action` ("delete", "update" or "insert") on table (only for rows
// where condition holds, written with old. or new.) until release(). Installed through db, the
// test's own connection, which must stay out of transactions while a contender is stopped.
class PausePoint {
public:
    PausePoint(Database &db, const QString &action, const QString &table, const QString &condition = {})
        : m_db(db), m_table(table), m_key(QCoreApplication::applicationPid())
    {
        if (!db.isServer()) {
            registerOn(db);
            db.exec(QStringLiteral("create trigger pause_point before %1 on %2 %3 begin select pause_point(); end")
                        .arg(action, table, condition.isEmpty() ? QString() : "for each row when " + condition));
            return;
        }
        // The server's trigger waits for a lock this connection holds; without a condition it
        // runs once before the statement touches (and locks) any row.
        db.exec(QStringLiteral("create function pause_point() returns trigger language plpgsql as $$ begin "
                               "perform pg_advisory_xact_lock(%1); if tg_op = 'DELETE' then return old; end if; "
                               "return new; end $$")
                    .arg(m_key));
        db.exec(QStringLiteral("create trigger pause_point before %1 on %2 %3 execute function pause_point()")
                    .arg(action, table,
                         condition.isEmpty() ? QStringLiteral("for each statement")
                                             : QStringLiteral("for each row when (%1)").arg(condition)));
        db.exec(QStringLiteral("select pg_advisory_lock(%1)").arg(m_key));
    }
    ~PausePoint() { release(); }

    void release()
    {
        if (std::exchange(m_released, true))
            return;
        if (m_db.isServer()) {
            m_db.exec(QStringLiteral("select pg_advisory_unlock(%1)").arg(m_key));
        } else {
            std::lock_guard lock(m_mutex);
            m_open = true;
            m_opened.notify_all();
        }
    }

    // On SQLite every connection that may run the statement needs the trigger's function.
    void registerOn(Database &db)
    {
        if (db.isServer())
            return;
        sqlite3_create_function_v2(sqliteOf(db), "pause_point", 0, SQLITE_UTF8, this, &PausePoint::stop, nullptr, nullptr,
                                   nullptr);
    }
    static sqlite3 *sqliteOf(Database &db)
    {
        const QVariant handle = db.handle().driver()->handle();
        return *static_cast<sqlite3 *const *>(handle.constData());
    }
    // Whether the SQLite connection is stopped here.
    bool stopped(sqlite3 *connection)
    {
        std::lock_guard lock(m_mutex);
        return m_stoppedOn.contains(connection);
    }

    Database &observer() { return m_db; }

private:
    friend class Contender;
    static void stop(sqlite3_context *context, int, sqlite3_value **)
    {
        auto *self = static_cast<PausePoint *>(sqlite3_user_data(context));
        std::unique_lock lock(self->m_mutex);
        self->m_stoppedOn.insert(sqlite3_context_db_handle(context));
        self->m_opened.wait(lock, [self] { return self->m_open; });
        self->m_stoppedOn.remove(sqlite3_context_db_handle(context));
        sqlite3_result_null(context);
    }

    Database &m_db;
    QString m_table;
    qint64 m_key;
    bool m_released = false;
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
    QSet<sqlite3 *> m_stoppedOn;
};

class Contender {
public:
    Contender(const DatabaseConfig &config, PausePoint &pause, std::function<void(Database &)> action)
        : m_pause(pause)
    {
        m_thread = QThread::create([this, config, action] {
            Database db;
            try {
                db.open(config);
                if (db.isServer()) {
                    m_pid = db.scalar(QStringLiteral("select pg_backend_pid()")).toLongLong();
                } else {
                    m_pause.registerOn(db);
                    // Instead of the busy time-out: the same waiting, with a sign that it waits.
                    m_sqlite = PausePoint::sqliteOf(db);
                    sqlite3_busy_handler(m_sqlite, &Contender::busy, this);
                }
                m_ready = true;
                action(db);
            } catch (const DbError &e) {
                m_error = e.message();
            }
            m_finished = true;
        });
        m_thread->start();
        QTRY_VERIFY(m_ready || m_finished);
    }
    ~Contender()
    {
        m_pause.release();
        join();
    }

    // Waiting inside its transaction: at the pause point, for a lock, or for the write lock (on a data
    // file: for its turn among the writers, or for the file's lock).
    bool blocked()
    {
        if (!m_pause.m_db.isServer())
            return m_busy || m_pause.stopped(m_sqlite) || WriterQueue::waitingHere() > 0;
        return m_pause.m_db.hasRow(QStringLiteral("select pid from pg_locks where pid = :p and not granted"), {{"p", m_pid.load()}});
    }
    bool finished() const { return m_finished; }
    // Waits for the action to end (however long the engine takes); false if it never does.
    bool join()
    {
        if (!m_thread)
            return true;
        const bool ended = m_thread->wait(120000);
        if (ended) {
            delete m_thread;
            m_thread = nullptr;
        }
        return ended;
    }
    // The engine's message when the action threw DbError.
    QString error() const { return m_error; }

private:
    static int busy(void *self, int tries)
    {
        static_cast<Contender *>(self)->m_busy = true;
        QThread::msleep(2);
        return tries < 30000 ? 1 : 0;
    }

    PausePoint &m_pause;
    QThread *m_thread = nullptr;
    std::atomic<bool> m_ready = false, m_finished = false, m_busy = false;
    std::atomic<qint64> m_pid = 0;
    std::atomic<sqlite3 *> m_sqlite = nullptr;
    QString m_error;
};
