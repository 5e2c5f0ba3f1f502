/*
 * The main window of the program is a multiple-document area whose menu is built from
 * MainMenu::entries. Every command is held as a QAction keyed by its name in m_commands.
 * Triggering an action runs runCommand, which handles Exit, the help-topics message and equipment
 * registration itself. Any other command opens the module window that registerModules bound to
 * that name in m_modules. The window also serves as the program-wide CommandHost, HelpService and
 * EquipmentEditor. It registers itself and its printing, picture and item-picker helpers in the
 * constructor and releases them in the destructor. Permissions act only by disabling actions, so
 * invokeCommand, which goes through the action, does not run a disabled command.
 */
#include "mainwindow.h"
#include "core/commands.h"
#include "backgroundarea.h"
#include "backuphooks.h"
#include "mainmenu.h"
#include "navigationpanel.h"
#include "core/appsettings.h"
#include "core/database.h"
#include "core/programversion.h"
#include "core/session.h"
#include "core/supportcontact.h"
#include "help/aboutbox.h"
#include "help/helpviewer.h"
#include "reference/materialitemswindow.h"
#include "reference/referencewindows.h"
#include "reports/reportcataloguewindow.h"
#include "stock/stockoutwindow.h"
#include "stock/stockinwindow.h"
#include "stock/stockreturnwindow.h"
#include "stock/stockledgerwindow.h"
#include "stock/stockalertwindow.h"
#include "stock/stockinquerywindow.h"
#include "stock/stockoutquerywindow.h"
#include "stock/stockreturnquerywindow.h"
#include "stock/movementstatementwindow.h"
#include "stock/stocktakewindow.h"
#include "stock/statisticswindow.h"
#include "stock/purchasesuggestionspage.h"
#include "equipment/equipmentregistrationwindow.h"
#include "equipment/equipmentquerywindow.h"
#include "equipment/netvalueswindow.h"
#include "admin/operatorswindow.h"
#include "admin/passwordchangewindow.h"
#include "admin/lockedfieldswindow.h"
#include "admin/operationlogwindow.h"
#include "maintenance/backupwindow.h"
#include "maintenance/restorewindow.h"
#include "maintenance/importwindow.h"
#include "widgets/guarded.h"
#include "widgets/messages.h"
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

namespace {
// The module name for the help viewer; it has no menu entry and is opened only through showHelp.
const QString HelpModule = QStringLiteral("系统帮助");
// A property on each command's QAction that tells disableCommands to hide the action as well as
// disable it.
constexpr const char *OnlyWhenEnabled = "onlyWhenEnabled";
}

// Members start in their declared order, m_area before m_modules, so the registry receives a ready
// BackgroundArea and m_picker a ready registry.
MainWindow::MainWindow(Database &db, QWidget *parent)
    : QMainWindow(parent), m_db(db), m_area(new BackgroundArea(this)), m_modules(m_area), m_printing(db), m_pictures(db),
      m_picker(m_modules, db)
{
    setObjectName("Frmmain");
    setWindowTitle(QStringLiteral("Karvel"));
    setCentralWidget(m_area);
    // buildMenu fills m_commands, which isCommandEnabled, invokeCommand and disableCommands all
    // look up.
    buildMenu();
    registerModules();

    m_operatorPanel = new QLabel(this);
    m_operatorPanel->setObjectName("StatusPanel0");
    m_operatorPanel->setMinimumWidth(200);
    m_timePanel = new QLabel(this);
    m_timePanel->setObjectName("StatusPanel1");
    m_timePanel->setMinimumWidth(200);
    auto *version = new QLabel(QStringLiteral("版本号：") + ProgramVersion::text(), this);
    version->setObjectName("StatusPanel2");
    version->setMinimumWidth(50);
    statusBar()->addWidget(m_operatorPanel);
    statusBar()->addWidget(m_timePanel);
    statusBar()->addWidget(version);
    // The backup label starts hidden and is handed to BackupHooks when automatic backups start.
    m_backupPanel = new QLabel(this);
    m_backupPanel->setObjectName("StatusPanel3");
    m_backupPanel->hide();
    statusBar()->addWidget(m_backupPanel);
    resize(1024, 700);

    // Each instance set here is released in the destructor with the same pointer.
    CommandHost::setInstance(this);
    HelpService::setInstance(this);
    EquipmentEditor::setInstance(this);
    PrintService::setInstance(&m_printing);
    PictureService::setInstance(&m_pictures);
    ItemPickerService::setInstance(&m_picker);
}

MainWindow::~MainWindow()
{
    CommandHost::release(this);
    HelpService::release(this);
    EquipmentEditor::release(this);
    PrintService::release(&m_printing);
    PictureService::release(&m_pictures);
    ItemPickerService::release(&m_picker);
}

void MainWindow::buildMenu()
{
    // Menus are keyed by top name, or by "top/group" for a submenu such as "物料管理/物料入库", so
    // repeated entries reuse one QMenu.
    QHash<QString, QMenu *> menus;
    for (const MenuEntry &e : MainMenu::entries()) {
        if (e.top == e.command) {  // a top-level command ("退出系统")
            // Such an entry carries no OnlyWhenEnabled property, so disableCommands can disable it
            // but never hides it.
            QAction *a = menuBar()->addAction(e.command);
            m_commands.insert(e.command, a);
            connect(a, &QAction::triggered, this, [this, name = e.command] { guarded(this, [&] { runCommand(name); }); });
            continue;
        }
        QMenu *&top = menus[e.top];
        // A menu is created where its first entry comes, which keeps MainMenu's order.
        if (!top)
            top = menuBar()->addMenu(e.top);
        QMenu *target = top;
        if (!e.group.isEmpty()) {
            QMenu *&group = menus[e.top + '/' + e.group];
            if (!group)
                group = top->addMenu(e.group);
            target = group;
        }
        // A hidden command is no menu item, yet the program can still run it. (A hidden QAction
        // would count as disabled.)
        if (e.hidden && e.command.isEmpty())
            continue;
        // A separator's action is not kept. A hidden command gets a QAction parented to the window
        // but added to no menu.
        QAction *a = e.command.isEmpty() ? target->addSeparator()
            : e.hidden                   ? new QAction(e.command, this)
                                         : target->addAction(e.command);
        if (!e.command.isEmpty()) {
            a->setObjectName(e.command);
            // Every command, hidden or not, is stored by name; a name listed twice would leave
            // only its last action in m_commands.
            a->setProperty(OnlyWhenEnabled, e.onlyWhenEnabled);
            m_commands.insert(e.command, a);
            // The name is captured by value, so each slot keeps its own command after the loop
            // moves on.
            connect(a, &QAction::triggered, this, [this, name = e.command] { guarded(this, [&] { runCommand(name); }); });
        }
    }
}

void MainWindow::registerModules()
{
    // m_modules calls each factory when its name is opened. The names must equal the menu command
    // names for runCommand to reach them.
    m_modules.add(Commands::Navigation, [this] { return new NavigationPanel(*this); });
    m_modules.add(Commands::About, [] { return new AboutBox; });
    ReferenceWindows::registerAll(m_modules, m_db);
    m_modules.add(Commands::MaterialItems, [this] { return new MaterialItemsWindow(m_db); });
    m_modules.add(Commands::StockIn, [this] { return new StockInWindow(m_db); });
    m_modules.add(Commands::StockOut, [this] { return new StockOutWindow(m_db); });
    m_modules.add(Commands::StockReturn, [this] { return new StockReturnWindow(m_db); });
    m_modules.add(Commands::StockLedger, [this] { return new StockLedgerWindow(m_db); });
    m_modules.add(Commands::StockInQuery, [this] { return new StockInQueryWindow(m_db); });
    m_modules.add(Commands::StockOutQuery, [this] { return new StockOutQueryWindow(m_db); });
    m_modules.add(Commands::ReturnQuery, [this] { return new StockReturnQueryWindow(m_db); });
    m_modules.add(Commands::ComprehensiveQuery, [this] { return new MovementStatementWindow(m_db); });
    m_modules.add(Commands::StockTake, [this] { return new StockTakeWindow(m_db); });
    m_modules.add(Commands::Statistics, [this] {
        auto *window = new StatisticsWindow(m_db);
        // Statistics gets its purchase-suggestion page when the window is made, with the window as
        // the page's parent.
        window->addPage(new PurchaseSuggestionsPage(m_db, window), QStringLiteral("采购建议"));
        return window;
    });
    m_modules.add(Commands::EquipmentRegister, [this] { return new EquipmentRegistrationWindow(m_db); });
    m_modules.add(Commands::EquipmentQuery, [this] { return new EquipmentQueryWindow(m_db); });
    m_modules.add(Commands::NetValues, [this] { return new NetValuesWindow(m_db); });
    m_modules.add(Commands::Operators, [this] { return new OperatorsWindow(m_db); });
    m_modules.add(Commands::ChangePassword, [this] { return new PasswordChangeWindow(m_db); });
    m_modules.add(Commands::LockedFields, [this] { return new LockedFieldsWindow(m_db); });
    m_modules.add(Commands::OperationLog, [this] { return new OperationLogWindow(m_db); });
    m_modules.add(Commands::Backup, [this] { return new BackupWindow(m_db); });
    m_modules.add(Commands::Restore, [this] { return new RestoreWindow(m_db); });
    m_modules.add(Commands::DataImport, [this] { return new ImportWindow(m_db); });
    m_modules.add(Commands::ReportSettings, [this] { return new ReportCatalogueWindow(m_db); });
    // The help folder is read from the current settings each time a viewer is made, not at
    // registration.
    m_modules.add(HelpModule, [] { return new HelpViewer(AppSettings::current().helpFolder()); });
}

bool MainWindow::isCommandEnabled(const QString &name) const
{
    // An unknown name gives a null action and so counts as disabled.
    QAction *a = m_commands.value(name);
    return a && a->isEnabled();
}

void MainWindow::invokeCommand(const QString &name)
{
    if (QAction *a = m_commands.value(name))
        a->trigger();  // does nothing when the command is disabled
}

void MainWindow::runCommand(const QString &name)
{
    if (name == Commands::Exit) {
        // close() goes through closeEvent, which asks for confirmation first.
        close();
    } else if (name == Commands::HelpTopics) {
        Messages::info(this, QStringLiteral("请使用各功能窗口中的“帮助”按钮查看该功能的说明。\n"
                                            "如需技术支持，请联系：\n电子邮件：%1\n电话：%2")
                                 .arg(SupportContact::email, SupportContact::phones));
    } else if (name == Commands::EquipmentRegister) {
        // The command starts a new item, also in a registration window that is open already.
        if (auto *registration = qobject_cast<EquipmentRegistrationWindow *>(m_modules.open(name)))
            registration->newItem();
    } else {
        m_modules.open(name);  // a module that is not part of this build does nothing
    }
}

void MainWindow::showHelp(const QString &windowCaption)
{
    auto *viewer = qobject_cast<HelpViewer *>(m_modules.open(HelpModule));
    if (!viewer)
        return;
    viewer->load(windowCaption + QStringLiteral(".rtf"));
    // The viewer is placed at the right edge. A 1024 by 700 main window gives x 404, y 1, width
    // 600 and height 610; the height never drops below 200.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(viewer->parentWidget()))
        sub->setGeometry(width() - 600 - 20, 1, 600, std::max(200, height() - 90));
}

void MainWindow::editEquipment(const QString &code)
{
    // Opens or reuses the registration window and loads the given item for editing, instead of
    // starting a new one as the menu command does.
    if (auto *registration = qobject_cast<EquipmentRegistrationWindow *>(m_modules.open(Commands::EquipmentRegister)))
        registration->loadForEdit(code);
}

void MainWindow::disableCommands(const QStringList &names)
{
    // Names with no action are skipped, and nothing here enables a command again.
    for (const QString &name : names)
        if (QAction *a = m_commands.value(name)) {
            a->setEnabled(false);
            // Set-up-only commands vanish from the menu instead of showing greyed.
            if (a->property(OnlyWhenEnabled).toBool())
                a->setVisible(false);
        }
}

bool MainWindow::useBackgroundPicture(const QString &path)
{
    // The cast holds because the constructor always builds m_area as a BackgroundArea.
    return static_cast<BackgroundArea *>(m_area)->usePicture(path);
}

void MainWindow::setStatus(const QString &operatorName, const QString &loginTime)
{
    m_operatorPanel->setText(QStringLiteral("当前登录用户：") + operatorName);
    m_timePanel->setText(QStringLiteral("登陆时间：") + loginTime);
}

void MainWindow::remindOfShortages()
{
    // A window of its own above this one, not an MDI child; it frees itself.
    StockAlertWindow::remind(m_db, this);
}

void MainWindow::startAutomaticBackups()
{
    // Made on the first call only; a later call reuses the same BackupHooks and calls start()
    // again.
    if (!m_backups)
        m_backups = new BackupHooks(m_db, this, m_backupPanel);
    m_backups->start();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first show acts; later shows, e.g. after restoring from a minimised state, do
    // nothing more.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // Shown with no operator logged in, the window asks the event loop to end with status 0
    // instead of offering the menu.
    if (!session().loggedIn()) {
        QCoreApplication::exit(0);
        return;
    }
    // Goes through invokeCommand, so the navigation panel opens only when the operator may use it.
    invokeCommand(Commands::Navigation);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!Messages::askYesNo(this, QStringLiteral("您确定要退出吗？"))) {
        event->ignore();
        return;
    }
    // Subwindows close first, then the exit backup runs while the database is still open, and only
    // then is the database closed.
    m_area->closeAllSubWindows();
    if (m_backups)
        m_backups->atExit();
    m_db.close();
    event->accept();
}
