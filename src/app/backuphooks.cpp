/*
 * Runs the automatic backups at three moments: after the login, at each timer tick (for the daily
 * time) and at the program's end. BackupSchedule decides whether each occasion is due and what its
 * outcome means; make runs the backup on its own database connection in a worker thread, while a
 * modal progress dialog and a local event loop keep the window responsive. m_busy stops a tick
 * that arrives during that loop from starting a second backup, and showStatus refreshes the status
 * label after each step.
 */
#include "backuphooks.h"
#include "core/database.h"
#include "core/session.h"
#include "widgets/guarded.h"
#include "widgets/messages.h"
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressDialog>
#include <QThread>
#include <memory>

// Parented to the window, so the hooks live and end with it; the timer checks once a minute.
BackupHooks::BackupHooks(Database &db, QWidget *window, QLabel *statusLabel)
    : QObject(window), m_db(db), m_window(window), m_statusLabel(statusLabel), m_schedule(db)
{
    m_timer.setInterval(60 * 1000);
    connect(&m_timer, &QTimer::timeout, this, [this] { guarded(m_window, [this] { tick(); }); });
}

void BackupHooks::start()
{
    guarded(m_window, [this] {
        if (m_schedule.due(BackupSchedule::Occasion::Start))
            make(BackupSchedule::Occasion::Start);
        showStatus();
    });
    // The timer starts only after the start backup, so no tick can come in during that backup's
    // event loop.
    m_timer.start();
}

void BackupHooks::atExit()
{
    // Stopped first, so no tick can fire while the exit backup's loop runs.
    m_timer.stop();
    guarded(m_window, [this] {
        if (m_schedule.due(BackupSchedule::Occasion::Exit))
            make(BackupSchedule::Occasion::Exit);
    });
}

void BackupHooks::tick()
{
    // Never in the middle of another dialog, a save's question or a backup already running.
    if (!m_busy && !QApplication::activeModalWidget() && m_schedule.due(BackupSchedule::Occasion::Daily))
        make(BackupSchedule::Occasion::Daily);
    // The status label is refreshed on every tick, also when nothing is made.
    showStatus();
}

void BackupHooks::make(BackupSchedule::Occasion occasion)
{
    m_busy = true;
    const AutoBackupSettings settings = m_schedule.settings();
    const QString folder = AutoBackup::folderOf(settings);
    const QDateTime now = m_schedule.now();
    DatabaseConfig config = m_db.config();
    config.readOnly = !config.isServer();  // the backup only reads the data file
    // Noted before it starts: a program killed while it runs still owes it to the next start.
    if (occasion == BackupSchedule::Occasion::Exit)
        m_schedule.owe();
    BackupCancel cancel;
    QString path, error;
    // Made on a connection of its own in another thread, so that the window stays alive and 取消
    // can break it off.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            Database own;
            own.open(config);
            path = AutoBackup::make(own, folder, settings.keep, now, &cancel, [&] {
                return BackupSchedule::dueIn(occasion, settings, folder, now);
            });
        } catch (const DbError &e) {
            error = e.message();
        }
    }));
    // A range of 0 to 0 shows a busy indicator; with no auto close or reset and no minimum
    // duration, the dialog appears at once and stays until hidden here.
    QProgressDialog progress(QStringLiteral("正在自动备份数据，请稍候……"), QStringLiteral("取消"), 0, 0, m_window);
    progress.setObjectName("AutoBackupProgress");
    progress.setWindowTitle(QStringLiteral("自动备份"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumWidth(360);
    // Only sets the request; the thread keeps running until AutoBackup notices it, and the dialog
    // stays open meanwhile.
    connect(&progress, &QProgressDialog::canceled, &progress, [&] {
        cancel.cancel();
        progress.setLabelText(QStringLiteral("正在取消……"));
    });
    QEventLoop loop;
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    progress.show();
    loop.exec();
    // The thread has signalled finished; wait makes sure it has fully ended before it is
    // destroyed.
    worker->wait();
    progress.hide();

    // The schedule records the result, including a cancel, before m_busy is cleared.
    const BackupSchedule::Outcome outcome = m_schedule.finish(occasion, path, error, cancel.requested());
    m_busy = false;
    showStatus();
    if (!outcome.message.isEmpty())
        Messages::info(m_window, outcome.message);
}

void BackupHooks::showStatus()
{
    const std::optional<AutoBackup::Status> status = m_schedule.status(session().pubczybh);
    // No status hides the label; a stale one is shown in red.
    m_statusLabel->setVisible(status.has_value());
    if (!status)
        return;
    m_statusLabel->setText(status->text);
    m_statusLabel->setStyleSheet(status->stale ? QStringLiteral("color: red") : QString());
}
