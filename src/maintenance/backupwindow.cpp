#include "backupwindow.h"
#include "maintenance/backup.h"
#include "maintenance/maintenancewindow.h"
#include "core/database.h"
#include "widgets/filedialogs.h"
#include "widgets/guarded.h"
#include "widgets/messages.h"
#include <QDir>
#include <QFileInfo>
#include <QPushButton>

BackupWindow::BackupWindow(Database &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setObjectName("Frmsjbf");
    setWindowTitle(QStringLiteral("数据备份"));
    m_backupButton = MaintenanceWindow::button("BitBtn1", QStringLiteral("备份"));
    m_quitButton = MaintenanceWindow::button("BitBtn2", QStringLiteral("退出"));
    MaintenanceWindow::lay(this, QStringLiteral("为保证数据安全，请定期备份数据。"), false, m_backupButton, m_quitButton);
    connectGuarded(m_backupButton, &QPushButton::clicked, this, [this] { backUp(); });
    connect(m_quitButton, &QPushButton::clicked, this, &QWidget::close);
}

void BackupWindow::backUp()
{
    const QString path = FileDialogs::save(this, QStringLiteral("请选择数据库备份路径及文件名"), FileDialogs::Files::Backup,
                                           Backup::proposedName(QDateTime::currentDateTime()),
                                           MaintenanceWindow::BackupFilter, QStringLiteral("kvb"),
                                           FileDialogs::Overwrite::CallerAsks);
    if (path.isEmpty())
        return;
    const bool exists = QFileInfo::exists(path);
    if (exists && !Messages::askYesNo(this, QStringLiteral("文件已经存在，保存吗？")))
        return;
    try {
        // The copy is read from one snapshot of the data: other windows and program instances may
        // go on working meanwhile.
        Backup::write(m_db, path, exists);
    } catch (const DbError &e) {
        Messages::info(this, QStringLiteral("文件备份失败！\n") + e.message());
        close();
        return;
    }
    QString done = QStringLiteral("数据库已备份至：") + QDir::toNativeSeparators(path);
    try {
        Backup::record(m_db, path);
    } catch (const DbError &e) {
        done += QStringLiteral("\n这次备份未能记入操作日志：") + e.message();
    }
    Messages::info(this, done);
    close();
}
