#include "restorewindow.h"
#include "maintenance/autobackup.h"
#include "maintenance/backuplist.h"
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
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTreeWidget>
#include <QVBoxLayout>

RestoreWindow::RestoreWindow(Database &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setObjectName("Frmsjhf");
    setWindowTitle(QStringLiteral("数据恢复"));
    m_restoreButton = MaintenanceWindow::button("BitBtn1", QStringLiteral("恢复"));
    m_quitButton = MaintenanceWindow::button("BitBtn2", QStringLiteral("退出"));
    MaintenanceWindow::lay(this, QStringLiteral("数据恢复将覆盖现有数据，请慎重操作！"), true, m_restoreButton, m_quitButton,
                           listedBackups());
    connectGuarded(m_restoreButton, &QPushButton::clicked, this, [this] { restore(); });
    connect(m_quitButton, &QPushButton::clicked, this, &QWidget::close);
}

QWidget *RestoreWindow::listedBackups()
{
    // Each file is read only for its version and documents, briefly: the full checks run on the one chosen.
    QString folder;
    QList<ListedBackup> listed;
    guarded(this, [&] {
        folder = AutoBackup::folderOf(AutoBackup::read(m_db));
        listed = BackupList::read(folder);
    });
    if (listed.isEmpty())
        return nullptr;
    auto *box = new QWidget;
    auto *caption = new QLabel(QStringLiteral("自动备份（%1），最新的在前：").arg(QDir::toNativeSeparators(folder)));
    caption->setWordWrap(true);
    m_list = new QTreeWidget;
    m_list->setObjectName("BackupList");
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("备份时间"), QStringLiteral("大小"), QStringLiteral("单据数"), QStringLiteral("状态")});
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    for (const ListedBackup &b : listed) {
        auto *item = new QTreeWidgetItem(m_list, {b.made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                                  chinese.formattedDataSize(b.size, 1, QLocale::DataSizeTraditionalFormat),
                                                  b.offered() ? QString::number(b.documents) : QString(),
                                                  b.offered() ? QStringLiteral("可以恢复") : b.problem});
        item->setData(0, Qt::UserRole, b.path);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        if (!b.offered()) {
            item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
            item->setForeground(3, Qt::red);
        }
    }
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_listedButton = MaintenanceWindow::button("RestoreListed", QStringLiteral("恢复所选备份"));
    m_listedButton->setEnabled(false);
    // Only a row the operator selected is restored: a click on a damaged row, which cannot be
    // selected, leaves no other row chosen in its place.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem *> chosen = m_list->selectedItems();
        m_listedButton->setEnabled(chosen.size() == 1 && (chosen.first()->flags() & Qt::ItemIsEnabled));
    });
    connectGuarded(m_listedButton, &QPushButton::clicked, this, [this] { restoreListed(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { guarded(this, [this] { restoreListed(); }); });
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_listedButton);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(caption);
    layout->addWidget(m_list, 1);
    layout->addLayout(row);
    return box;
}

void RestoreWindow::restoreListed()
{
    const QList<QTreeWidgetItem *> chosen = m_list ? m_list->selectedItems() : QList<QTreeWidgetItem *>();
    QTreeWidgetItem *item = chosen.size() == 1 ? chosen.first() : nullptr;
    if (!item || !(item->flags() & Qt::ItemIsEnabled))
        return;
    // A double click is easily made: the current data is replaced only when the operator says so.
    if (!Messages::askYesNo(this, QStringLiteral("确定用 %1 的自动备份恢复数据吗？现有数据将被覆盖。").arg(item->text(0))))
        return;
    restoreFrom(item->data(0, Qt::UserRole).toString());
}

void RestoreWindow::restore()
{
    const QString path = FileDialogs::open(this, QStringLiteral("数据恢复"), FileDialogs::Files::Backup,
                                           MaintenanceWindow::BackupFilter);
    if (path.isEmpty())
        return;
    restoreFrom(path);
}

void RestoreWindow::restoreFrom(const QString &path)
{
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
