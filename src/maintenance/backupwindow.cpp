/*
 * Window with two tabs: an immediate backup to a chosen file, and the settings of the automatic
 * backups. The constructor builds both pages, and automaticPage creates the settings widgets and
 * their connections. showAutomatic fills those widgets from AutoBackup::read on m_db, so it must
 * run after they exist, and it runs again after each save. showFolderWarning is recomputed from
 * the folder edit's text on every change. backUp asks for a path, confirms any overwrite, writes
 * the copy, then logs it, and closes the window whatever the outcome.
 */
#include "backupwindow.h"
#include "maintenance/autobackup.h"
#include "maintenance/backup.h"
#include "maintenance/maintenancewindow.h"
#include "core/database.h"
#include "core/dataclock.h"
#include "core/session.h"
#include "widgets/buttons.h"
#include "widgets/filedialogs.h"
#include "widgets/guarded.h"
#include "widgets/messages.h"
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <memory>

BackupWindow::BackupWindow(Database &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setObjectName("Frmsjbf");
    setWindowTitle(QStringLiteral("数据备份"));
    auto *now = new QWidget;
    m_backupButton = MaintenanceWindow::button("BitBtn1", QStringLiteral("备份"));
    m_quitButton = MaintenanceWindow::button("BitBtn2", QStringLiteral("退出"));
    MaintenanceWindow::lay(now, QStringLiteral("为保证数据安全，请定期备份数据。"), false, m_backupButton, m_quitButton);
    connectGuarded(m_backupButton, &QPushButton::clicked, this, [this] { backUp(); });
    connect(m_quitButton, &QPushButton::clicked, this, &QWidget::close);

    auto *tabs = new QTabWidget;
    tabs->setObjectName("BackupPages");
    tabs->addTab(now, QStringLiteral("数据备份"));
    tabs->addTab(automaticPage(), QStringLiteral("自动备份"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(tabs);
    // Needs the settings widgets that automaticPage, added as the second tab above, has already
    // created.
    guarded(this, [&] { showAutomatic(); });
    resize(560, 400);
}

QWidget *BackupWindow::automaticPage()
{
    auto *page = new QWidget;
    m_onBox = new QCheckBox(QStringLiteral("启用自动备份"));
    m_onBox->setObjectName("AutoOn");
    m_folderEdit = new QLineEdit;
    m_folderEdit->setObjectName("AutoFolder");
    m_folderEdit->setPlaceholderText(QDir::toNativeSeparators(AutoBackup::folderOf({})));
    m_folderEdit->setMaxLength(AutoBackup::FolderBytes);
    m_folderButton = Buttons::button("AutoChooseFolder", QStringLiteral("选择…"));
    m_folderWarning = new QLabel;
    m_folderWarning->setObjectName("AutoFolderWarning");
    m_folderWarning->setWordWrap(true);
    m_folderWarning->setStyleSheet(QStringLiteral("color: red"));
    // Room for the warning whether it shows or not: the fields below do not jump as the folder is typed.
    m_folderWarning->setMinimumHeight(2 * m_folderWarning->fontMetrics().lineSpacing());
    m_keepBox = new QSpinBox;
    m_keepBox->setObjectName("AutoKeep");
    // The lower bound of 1 means at least one automatic backup is always kept.
    m_keepBox->setRange(1, AutoBackup::MaxKept);
    m_keepBox->setSuffix(QStringLiteral(" 份"));
    m_atExitBox = new QCheckBox(QStringLiteral("每天最后一次使用结束时（退出程序时当天还没有备份）"));
    m_atExitBox->setObjectName("AutoAtExit");
    m_dailyBox = new QCheckBox(QStringLiteral("每天定时备份，时间："));
    m_dailyBox->setObjectName("AutoDaily");
    m_dailyTime = new QTimeEdit;
    m_dailyTime->setObjectName("AutoTime");
    m_dailyTime->setDisplayFormat(QStringLiteral("HH:mm"));
    m_hostLabel = new QLabel;
    m_hostLabel->setObjectName("AutoHost");
    m_hostLabel->setWordWrap(true);
    m_lastLabel = new QLabel;
    m_lastLabel->setObjectName("AutoLast");
    m_saveButton = MaintenanceWindow::button("AutoSave", QStringLiteral("保存"));

    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folderEdit, 1);
    folderRow->addWidget(m_folderButton);
    auto *dailyRow = new QHBoxLayout;
    dailyRow->addWidget(m_dailyBox);
    dailyRow->addWidget(m_dailyTime);
    dailyRow->addStretch();
    auto *form = new QFormLayout;
    form->addRow(m_onBox);
    form->addRow(QStringLiteral("备份文件夹："), folderRow);
    form->addRow(QString(), m_folderWarning);
    form->addRow(QStringLiteral("保留份数："), m_keepBox);
    form->addRow(QStringLiteral("备份时机："), m_atExitBox);
    form->addRow(QString(), dailyRow);
    form->addRow(QStringLiteral("制作备份的电脑："), m_hostLabel);
    form->addRow(QStringLiteral("最近的备份："), m_lastLabel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_saveButton);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(m_folderEdit, &QLineEdit::textChanged, this, [this] { showFolderWarning(); });
    // Keeps the time field usable only while the daily backup is ticked.
    connect(m_dailyBox, &QCheckBox::toggled, m_dailyTime, &QWidget::setEnabled);
    connect(m_folderButton, &QPushButton::clicked, this, [this] { chooseFolder(); });
    connectGuarded(m_saveButton, &QPushButton::clicked, this, [this] { saveAutomatic(); });
    return page;
}

void BackupWindow::showAutomatic()
{
    const AutoBackupSettings s = AutoBackup::read(m_db);
    m_onBox->setChecked(s.on);
    m_folderEdit->setText(QDir::toNativeSeparators(s.folder));
    m_keepBox->setValue(s.keep);
    m_atExitBox->setChecked(s.atExit);
    m_dailyBox->setChecked(s.daily);
    m_dailyTime->setTime(s.dailyTime);
    // Also set here because setChecked emits toggled only when the state changes: with the box
    // left unchecked, the time field would otherwise stay enabled.
    m_dailyTime->setEnabled(s.daily);
    const QString here = DataClock::workstation();
    // Four cases: a data file is always backed up on this computer; on a server, no host yet, this
    // workstation already the host, or another workstation that a save here replaces.
    if (!m_db.isServer())
        m_hostLabel->setText(QStringLiteral("本机（数据文件只在一台电脑上使用）"));
    else if (s.host.isEmpty())
        m_hostLabel->setText(QStringLiteral("尚未指定。保存本页后由本工作站（%1）制作。").arg(here));
    else if (AutoBackup::isHost(m_db, s))
        m_hostLabel->setText(QStringLiteral("本工作站（%1）").arg(s.host));
    else
        m_hostLabel->setText(QStringLiteral("工作站 %1。保存本页后改由本工作站（%2）制作。").arg(s.host, here));
    const QList<FoundBackup> found = AutoBackup::backupsIn(AutoBackup::folderOf(s));
    // Backups are shown only to the host workstation; elsewhere the label says none. The date is
    // that of the first entry backupsIn returns, and the count is all of them.
    m_lastLabel->setText(found.isEmpty() || !AutoBackup::isHost(m_db, s)
                             ? QStringLiteral("无")
                             : QStringLiteral("%1（共 %2 份）").arg(found.first().made.toString(QStringLiteral("yyyy-MM-dd HH:mm"))).arg(found.size()));
    // Called here as well because setText above fires textChanged only when the text actually
    // differs.
    showFolderWarning();
}

void BackupWindow::showFolderWarning()
{
    // Only the folder is set, so folderOf resolves just what is typed; an empty field gives the
    // same default folder the placeholder shows.
    AutoBackupSettings s;
    s.folder = QDir::fromNativeSeparators(m_folderEdit->text().trimmed());
    // A relative folder never warns, since its disk cannot be compared with the data's.
    const bool same = QDir::isAbsolutePath(AutoBackup::folderOf(s)) && AutoBackup::onDataFileSystem(m_db, AutoBackup::folderOf(s));
    m_folderWarning->setText(same ? QStringLiteral("注意：这个文件夹与数据在同一个磁盘上，磁盘损坏时备份会和数据一起丢失。"
                                                   "请尽量选择另一块磁盘或移动硬盘上的文件夹。")
                                  : QString());
}

void BackupWindow::chooseFolder()
{
    AutoBackupSettings s;
    s.folder = QDir::fromNativeSeparators(m_folderEdit->text().trimmed());
    // The dialog starts in the typed folder if it exists, otherwise in the documents folder.
    const QString start = QFileInfo(AutoBackup::folderOf(s)).isDir() ? AutoBackup::folderOf(s) : FileDialogs::documentsFolder();
    std::unique_ptr<QFileDialog> dialog(FileDialogs::create(this, FileDialogs::Kind::Open, QStringLiteral("请选择备份文件夹"), start, {}));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    // A cancelled dialog, or one with nothing selected, leaves the field as it was.
    if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        m_folderEdit->setText(QDir::toNativeSeparators(dialog->selectedFiles().first()));
}

void BackupWindow::saveAutomatic()
{
    AutoBackupSettings s;
    s.on = m_onBox->isChecked();
    // Stored with forward slashes and without surrounding spaces; the field shows native
    // separators.
    s.folder = QDir::fromNativeSeparators(m_folderEdit->text().trimmed());
    s.keep = m_keepBox->value();
    s.atExit = m_atExitBox->isChecked();
    s.daily = m_dailyBox->isChecked();
    s.dailyTime = m_dailyTime->time();
    // An invalid setting is reported and nothing is saved; focus moves to the folder field.
    if (const QString problem = AutoBackup::settingsProblem(s); !problem.isEmpty()) {
        Messages::info(this, problem);
        m_folderEdit->setFocus();
        return;
    }
    try {
        // The save carries the logged-in operator's code from the session.
        AutoBackup::save(m_db, s, session().pubczybh);
    } catch (const DbError &e) {
        Messages::info(this, QStringLiteral("自动备份的设置未能保存：") + e.message());
        return;
    }
    // Reloads from the database, so the host and last-backup labels reflect what was actually
    // stored.
    showAutomatic();
    Messages::info(this, QStringLiteral("自动备份的设置已保存。"));
}

void BackupWindow::backUp()
{
    const QString path = FileDialogs::save(this, QStringLiteral("请选择数据库备份路径及文件名"), FileDialogs::Files::Backup,
                                           Backup::proposedName(QDateTime::currentDateTime()),
                                           MaintenanceWindow::BackupFilter, QStringLiteral("kvb"),
                                           FileDialogs::Overwrite::CallerAsks);
    if (path.isEmpty())
        return;
    // Whether the file exists is passed to write, so an existing file is replaced only after the
    // user has agreed.
    const bool exists = QFileInfo::exists(path);
    if (exists && !Messages::askYesNo(this, QStringLiteral("文件已经存在，保存吗？")))
        return;
    try {
        // The copy is read from one snapshot of the data: other windows and program instances may
        // go on working meanwhile.
        Backup::write(m_db, path, exists);
    } catch (const DbError &e) {
        Messages::info(this, QStringLiteral("文件备份失败！\n") + e.message());
        // The window closes after a failure too, once the error has been shown.
        close();
        return;
    }
    QString done = QStringLiteral("数据库已备份至：") + QDir::toNativeSeparators(path);
    // A failure to log does not undo the backup: it is only added to the success message.
    try {
        Backup::record(m_db, path);
    } catch (const DbError &e) {
        done += QStringLiteral("\n这次备份未能记入操作日志：") + e.message();
    }
    Messages::info(this, done);
    close();
}
