#include "restorewindow.h"
#include "maintenance/maintenancewindow.h"
#include "maintenance/restore.h"
#include "widgets/filedialogs.h"
#include "widgets/guarded.h"
#include "widgets/messages.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <QProgressDialog>
#include <QPushButton>

RestoreWindow::RestoreWindow(Database &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setObjectName("Frmsjhf");
    setWindowTitle(QStringLiteral("数据恢复"));
    m_restoreButton = MaintenanceWindow::button("BitBtn1", QStringLiteral("恢复"));
    m_quitButton = MaintenanceWindow::button("BitBtn2", QStringLiteral("退出"));
    MaintenanceWindow::lay(this, QStringLiteral("数据恢复将覆盖现有数据，请慎重操作！"), true, m_restoreButton, m_quitButton);
    connectGuarded(m_restoreButton, &QPushButton::clicked, this, [this] { restore(); });
    connect(m_quitButton, &QPushButton::clicked, this, &QWidget::close);
}

void RestoreWindow::restore()
{
    const QString path = FileDialogs::open(this, QStringLiteral("数据恢复"), FileDialogs::Files::Backup,
                                           MaintenanceWindow::BackupFilter);
    if (path.isEmpty())
        return;
    Restore restore(m_db);
    RestoreOutcome outcome;
    {
        // Shown while the restore works, the program's other windows held still by it: a large store
        // takes a while, and the operator sees it go on table by table.
        QProgressDialog progress(QStringLiteral("正在检查备份文件……"), QString(), 0, 0, this);
        progress.setObjectName("RestoreProgress");
        progress.setWindowTitle(QStringLiteral("数据恢复"));
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setMinimumDuration(0);
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        progress.setMinimumWidth(360);  // the texts change; the box keeps its size
        progress.show();
        // Painted before the checks begin, which tell nothing while they run.
        QElapsedTimer shown;
        shown.start();
        while (!(progress.windowHandle() && progress.windowHandle()->isExposed()) && shown.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        outcome = restore.prepare(path);
        if (outcome.kind == RestoreOutcome::Ready) {
            // The other windows show data that is about to change under them.
            closeOtherModuleWindows();
            restore.onProgress([&progress](const RestoreProgress &step) {
                progress.setMaximum(step.total);
                progress.setValue(step.done);
                progress.setLabelText(step.table.isEmpty() && step.done == 0
                                          ? QStringLiteral("正在保留现有数据……")
                                          : step.table.isEmpty() ? QStringLiteral("正在完成……")
                                                                 : QStringLiteral("正在恢复数据（第 %1 个表，共 %2 个）……")
                                                                       .arg(step.done + 1).arg(step.total));
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
            outcome = restore.finish();
        }
    }
    Messages::info(this, outcome.text());
    // A file that is no usable backup is done with; a failure may be put right and tried again.
    if (outcome.kind != RestoreOutcome::Failed)
        close();
}

void RestoreWindow::closeOtherModuleWindows()
{
    auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget());
    QMdiArea *area = frame ? frame->mdiArea() : nullptr;
    if (!area)
        return;
    for (QMdiSubWindow *other : area->subWindowList())
        if (other != frame)
            other->close();
}
