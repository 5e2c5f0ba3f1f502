/*
 * Tests MainWindow's menu, command enabling and MDI module windows against a fresh TestHome
 * database, with the session reset before each case. Permissions come from operatorWith, whose
 * flag list goes through Login::startSession. That result is handed to disableCommands, which then
 * decides isCommandEnabled and whether invokeCommand acts. Module windows are made by factories
 * registered with modules().add and looked up with modules().window, so a test can count creations
 * and watch a closed window drop out of the registry. Other cases cover the navigation panel, the
 * help viewer, the exit question, the caption and status bar after login, the upgrade chain,
 * connection errors and window placement.
 */
#include "testsupport.h"
#include "app/mainwindow.h"
#include "app/mainmenu.h"
#include "app/navigationpanel.h"
#include "app/startup.h"
#include "app/upgradewindow.h"
#include "core/appsettings.h"
#include "core/login.h"
#include "core/permissions.h"
#include "core/programversion.h"
#include "core/schema.h"
#include "reports/reportcatalogue.h"
#include "core/session.h"
#include "help/helpviewer.h"
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

namespace {
// Builds operator 0001 with one "0" or "1" per permission flag, for flags 1 through
// Permissions::flagCount in order. A flag listed in missingFlags gets "0". For example, {5} gives
// a list whose fifth entry is "0" and whose other entries are all "1".
OperatorRecord operatorWith(const QList<int> &missingFlags)
{
    OperatorRecord op{"0001", "管理员", {}, {}};
    for (int i = 1; i <= Permissions::flagCount; ++i)
        op.flags << (missingFlags.contains(i) ? "0" : "1");
    return op;
}
}

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void menuTree();
    void permissionFlagsDisableExactlyTheirCommands();
    void moduleWindowsAreSingleInstance();
    void navigationPanelRunsOrRefuses();
    void firstShowingOpensNavigation();
    void helpViewerIsOneWindow();
    void exitAsksFirst();
    void afterLoginFillsCaptionAndStatus();
    void upgradeWindowRunsTheChain();
    void connectionFailures();
    void referenceCommandsOpenTheirWindows();
    void quittingAModuleWindowClosesItsFrame_data();
    void quittingAModuleWindowClosesItsFrame();
    void upgradeWindowIsCentred();
    void aMaximisedWindowKeepsItsStateToItself();
    void closingAWindowBringsBackTheOneUsedBefore();
    void registrationCommandStartsANewItem();
    void anItemOpenedToLookAtIsNoWayToRegister();
    void setUpCommandsFollowTheOperatorsRight_data();
    void setUpCommandsFollowTheOperatorsRight();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<MainWindow> m_main;
};

void TestMainWindow::init()
{
    m_home = std::make_unique<TestHome>();
    m_main = std::make_unique<MainWindow>(m_home->db());
    // Resets the global session after the window is built, so each case starts with no operator
    // and no version from an earlier case.
    session() = Session();
}

void TestMainWindow::cleanup()
{
    // The window goes first because it was built on the home's database.
    m_main.reset();
    m_home.reset();
}

void TestMainWindow::menuTree()
{
    QStringList tops;
    for (QAction *a : m_main->menuBar()->actions())
        tops << a->text();
    QCOMPARE(tops, QStringList({"设备管理", "物料管理", "信息设置", "系统设置", "数据管理", "系统帮助", "退出系统"}));
    QStringList shown;
    for (QMenu *menu : m_main->menuBar()->findChildren<QMenu *>())
        for (QAction *a : menu->actions())
            shown << a->text();
    // These two commands are enabled but are not menu entries. Later cases reach them through the
    // navigation panel.
    for (const QString hidden : {"单位信息", "禁止修改项目"}) {
        QVERIFY(m_main->isCommandEnabled(hidden));
        QVERIFY(!shown.contains(hidden));
    }
    QVERIFY(shown.contains("部门信息"));
    // Every command a flag governs is in the menu.
    for (int flag = 1; flag <= Permissions::flagCount; ++flag) {
        const QString command = Permissions::commandFor(flag);
        // An empty command means the flag governs no menu command.
        QVERIFY2(command.isEmpty() || m_main->command(command), qPrintable(command));
    }
    // 物料出库 holds its four commands with separators between them.
    QMenu *material = m_main->menuBar()->actions()[1]->menu();
    QMenu *stockOut = nullptr;
    for (QAction *a : material->actions())
        if (a->text() == "物料出库")
            stockOut = a->menu();
    QVERIFY(stockOut);
    QStringList items;
    for (QAction *a : stockOut->actions())
        items << (a->isSeparator() ? "-" : a->text());
    QCOMPARE(items, QStringList({"出库登记", "-", "出库退回", "-", "出库查询", "-", "退回查询"}));
}

void TestMainWindow::permissionFlagsDisableExactlyTheirCommands()
{
    // Seven missing flags disable nine commands, so a flag can govern more than one command. The
    // list is compared in MainMenu::entries order.
    const QList<int> missing = {1, 5, 8, 23, 27, 30, 31};
    m_main->disableCommands(Login::startSession(session(), operatorWith(missing)));
    QStringList disabled;
    for (const MenuEntry &e : MainMenu::entries())
        if (!e.command.isEmpty() && !m_main->isCommandEnabled(e.command))
            disabled << e.command;
    QCOMPARE(disabled, QStringList({"设备登记", "出库登记", "综合查询", "库存盘点", "操作员设置", "禁止修改项目", "报表设置",
                                    "数据备份", "数据导入"}));
    for (const QString &command : MainMenu::alwaysEnabled())
        QVERIFY2(m_main->isCommandEnabled(command), qPrintable(command));
    // A disabled command does nothing when invoked.
    m_main->modules().add("出库登记", [] { return new QWidget; });
    m_main->invokeCommand("出库登记");
    QVERIFY(!m_main->modules().window("出库登记"));
}

void TestMainWindow::moduleWindowsAreSingleInstance()
{
    int created = 0;
    m_main->modules().add("物料库存", [&] {
        ++created;
        auto *w = new QWidget;
        w->setWindowTitle("物料库存");
        return w;
    });
    m_main->invokeCommand("物料库存");
    QWidget *first = m_main->modules().window("物料库存");
    QVERIFY(first);
    // Opening 关于 makes 物料库存 inactive, so the second invoke must bring the existing window forward
    // instead of calling the factory again.
    m_main->invokeCommand("关于");
    m_main->invokeCommand("物料库存");
    QCOMPARE(m_main->modules().window("物料库存"), first);
    QCOMPARE(created, 1);
    QCOMPARE(m_main->mdiArea()->activeSubWindow()->widget(), first);
    // There are two frames: 物料库存 and 关于.
    QCOMPARE(m_main->mdiArea()->subWindowList().size(), 2);

    QPointer<QWidget> gone = first;
    // Closing the frame deletes the module window later, so QTRY waits for the pointer to clear.
    // The registry then forgets the window, and the next invoke calls the factory a second time.
    first->parentWidget()->close();
    QTRY_VERIFY(!gone);
    QVERIFY(!m_main->modules().window("物料库存"));
    m_main->invokeCommand("物料库存");
    QCOMPARE(created, 2);
    QVERIFY(m_main->modules().window("物料库存"));

    MessageLog help;
    // 帮助主题 answers with exactly one message box whose text contains 帮助.
    help.expect(QRegularExpression("帮助"));
    m_main->invokeCommand("帮助主题");
    QCOMPARE(help.boxes.size(), 1);
    QVERIFY(help.boxes[0].text.contains("帮助"));

}

void TestMainWindow::navigationPanelRunsOrRefuses()
{
    // With flag 5 missing, 出库登记 is disabled, so the panel must refuse that button.
    m_main->disableCommands(Login::startSession(session(), operatorWith({5})));
    bool unitsOpened = false;
    m_main->modules().add("单位信息", [&] { unitsOpened = true; return new QWidget; });
    m_main->invokeCommand("系统导航");
    auto *panel = qobject_cast<NavigationPanel *>(m_main->modules().window("系统导航"));
    QVERIFY(panel);
    QCOMPARE(panel->windowTitle(), QString("系统导航"));
    QCOMPARE(panel->currentPage(), 0);

    MessageLog log;
    log.expect("您无此权限！");
    // The button can still be clicked, and the refusal comes as a 您无此权限！ box titled 提示信息.
    panel->findChild<QToolButton *>("FlatButton_出库登记")->click();
    QCOMPARE(log.texts(), QStringList({"您无此权限！"}));
    QCOMPARE(log.boxes[0].title, QString("提示信息"));

    // GroupButton3 selects page index 2. The group buttons act as exclusive choices, so
    // GroupButton1 loses its check.
    panel->findChild<QPushButton *>("GroupButton3")->click();
    QCOMPARE(panel->currentPage(), 2);
    QVERIFY(panel->findChild<QPushButton *>("GroupButton3")->isChecked());
    QVERIFY(!panel->findChild<QPushButton *>("GroupButton1")->isChecked());
    panel->findChild<QToolButton *>("FlatButton_单位信息")->click();  // hidden, still enabled
    QVERIFY(unitsOpened);
    QCOMPARE(log.boxes.size(), 1);

    QStringList captions;
    for (QToolButton *b : panel->findChildren<QToolButton *>())
        captions << b->text();
    // Several captions end in a space, so they are compared exactly as the panel shows them.
    for (const QString caption : {"物料入库 ", "入库查询 ", "综合查询 ", "设备查询 ", "资产禁止二次修改项目", "读入财务净值"})
        QVERIFY2(captions.contains(caption), qPrintable(caption));
    // There are 29 tool buttons across all pages, including the buttons on pages that are not
    // shown.
    QCOMPARE(captions.size(), 29);
}

void TestMainWindow::firstShowingOpensNavigation()
{
    Login::startSession(session(), operatorWith({}));
    m_main->show();
    // QTRY lets the panel open after show has returned.
    QTRY_VERIFY(m_main->modules().window("系统导航"));
    // Closing it and running the command again opens it on its first page.
    auto *panel = qobject_cast<NavigationPanel *>(m_main->modules().window("系统导航"));
    // Page 3 is chosen so that a reopened panel which kept its old page would fail the check
    // below.
    panel->showPage(3);
    QPointer<QWidget> gone = panel;
    panel->parentWidget()->close();
    QTRY_VERIFY(!gone);
    m_main->invokeCommand("系统导航");
    QCOMPARE(qobject_cast<NavigationPanel *>(m_main->modules().window("系统导航"))->currentPage(), 0);
}

void TestMainWindow::helpViewerIsOneWindow()
{
    // The two requests leave a single viewer, switched to the second document. The name gains
    // .rtf, and because that file cannot be found, the view shows the error text.
    m_main->showHelp("物料库存");
    m_main->showHelp("设备查询");
    const auto viewers = m_main->findChildren<HelpViewer *>();
    QCOMPARE(viewers.size(), 1);
    QCOMPARE(viewers[0]->documentName(), QString("设备查询.rtf"));
    QCOMPARE(viewers[0]->view()->toPlainText(), QString("系统错误，帮助文件不存在"));
}

void TestMainWindow::exitAsksFirst()
{
    Login::startSession(session(), operatorWith({}));
    m_main->show();
    MessageLog no;
    // The box with this text is answered No, which cancels the close.
    no.expect("您确定要退出吗？", QMessageBox::No);
    m_main->invokeCommand("关于");
    m_main->close();
    QCOMPARE(no.texts(), QStringList({"您确定要退出吗？"}));
    QCOMPARE(no.boxes[0].icon, QMessageBox::Question);
    QVERIFY(m_main->isVisible());
    // The navigation panel opened at show and the 关于 window both survive a refused exit.
    QCOMPARE(m_main->mdiArea()->subWindowList().size(), 2);  // navigation and about stay
    QVERIFY(m_home->db().isOpen());

    // The same question, reached through 退出系统 and answered Yes, hides the window and closes the
    // database.
    no.expect("您确定要退出吗？", QMessageBox::Yes);
    m_main->invokeCommand("退出系统");
    QCOMPARE(no.boxes.size(), 2);
    QVERIFY(!m_main->isVisible());
    QVERIFY(!m_home->db().isOpen());
}

void TestMainWindow::afterLoginFillsCaptionAndStatus()
{
    MessageLog log;
    // pubtitle is prefixed to the caption, which gives 库房管理 followed by Karvel.
    session().pubtitle = "库房管理";
    Login::startSession(session(), operatorWith({}));
    // afterLogin returns true here and fills pubdb and pubdbver in the session from the store.
    QVERIFY(Startup::afterLogin(*m_main, m_home->db()));
    QCOMPARE(m_main->windowTitle(), QString("库房管理Karvel"));
    QCOMPARE(session().pubdb, QString("sqlite"));
    QCOMPARE(session().pubdbver, Schema::currentVersion);
    QCOMPARE(m_main->findChild<QLabel *>("StatusPanel0")->text(), QString("当前登录用户：管理员"));
    // Only the leading 20 of the year is fixed, because the time shown is the moment of login.
    QVERIFY(m_main->findChild<QLabel *>("StatusPanel1")->text().startsWith("登陆时间：20"));
    QCOMPARE(m_main->findChild<QLabel *>("StatusPanel2")->text(), "版本号：" + ProgramVersion::text());
    // The about box names the same version, and the data file's.
    m_main->invokeCommand("关于");
    const QString about = m_main->modules().window("关于")->findChild<QTextEdit *>("Memo1")->toPlainText();
    QVERIFY2(about.startsWith("Karvel " + ProgramVersion::text() + "\n"), qPrintable(about));
    QVERIFY2(about.contains(QString("数据文件版本：%1").arg(Schema::currentVersion)), qPrintable(about));
    QVERIFY(log.boxes.isEmpty());
    // A picture file that does not exist makes useBackgroundPicture return false.
    QVERIFY(!m_main->useBackgroundPicture(m_home->path() + "/missing.jpg"));

    // With bbh set to 2, afterLogin refuses with the too-old-program message and returns false.
    m_home->db().exec("update sysset set bbh = 2");
    log.expect("您使用的软件版本太低，请升级！");
    QVERIFY(!Startup::afterLogin(*m_main, m_home->db()));
    QCOMPARE(log.texts().last(), QString("您使用的软件版本太低，请升级！"));
}

void TestMainWindow::upgradeWindowRunsTheChain()
{
    Database &db = m_home->db();
    // Drops a column and a table and marks dbver as 3, so the chain runs from 3 and has to
    // recreate publxb.
    db.exec("alter table zcb drop column gzdw");
    db.exec("drop table publxb");
    db.exec("update sysset set dbver = 3");
    MessageLog log;
    log.expect("数据库升级完毕！");
    UpgradeWindow w(db, 3);
    QCOMPARE(w.windowTitle(), QString("数据库升级"));
    w.show();
    // close is ignored, and only Button1 ends the window.
    w.close();
    QVERIFY(w.isVisible());  // only the button leaves it
    w.findChild<QPushButton *>("Button1")->click();
    // One dot more per step of the chain.
    QCOMPARE(w.findChild<QLabel *>("Label1")->text(), QString("正在升级数据库，请稍候.") + QString(Schema::currentVersion - 3, '.'));
    QCOMPARE(log.texts(), QStringList({"数据库升级完毕！"}));
    QCOMPARE(w.version(), Schema::currentVersion);
    QVERIFY(db.hasTable("publxb"));
    // The step that brings the report catalogue into the store gives it the program's definitions.
    QVERIFY(ReportCatalogue(db).definition("物料出库单"));
    QVERIFY(!w.isVisible());

    // A failing chain says so and leaves the version as it was.
    db.exec("update sysset set dbver = 3");
    UpgradeWindow again(db, 3);
    log.expect(QRegularExpression("^数据库升级失败"));
    again.show();
    again.findChild<QPushButton *>("Button1")->click();
    QVERIFY(log.texts().last().startsWith("数据库升级失败"));
    QCOMPARE(db.scalar("select dbver from sysset").toInt(), 3);
}

void TestMainWindow::connectionFailures()
{
    MessageLog log;
    QTemporaryDir home;
    // Points the settings at an empty temporary home, so the first connect has to create
    // data/karv.db.
    AppSettings::setCurrent(home.path());
    // The first start creates the data file.
    {
        Database db;
        QVERIFY(Startup::connect(db, nullptr));
        QVERIFY(db.hasTable("czyb"));
    }
    // A file that is not a database is refused with the connection message.
    QFile f(home.path() + "/data/karv.db");
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // 4096 bytes of 'x' replace the data file, so the engine refuses it as not a database.
    f.write(QByteArray(4096, 'x'));
    f.close();
    Database db;
    log.expect("数据库连接错误！\n" + home.path() + "/data/karv.db：这不是本软件的数据文件，或文件已损坏（file is not a database）");
    QVERIFY(!Startup::connect(db, nullptr));
    // The message's second line names the file and the engine's reason.
    QCOMPARE(log.texts(), QStringList({"数据库连接错误！\n" + home.path() + "/data/karv.db：这不是本软件的数据文件，或文件已损坏（file is not a database）"}));
}

void TestMainWindow::referenceCommandsOpenTheirWindows()
{
    Login::startSession(session(), operatorWith({}));
    // Pairs each command with the title its window must show. Several titles differ from their
    // command.
    const QList<std::pair<QString, QString>> expected = {
        {"单位信息", "单位信息"}, {"部门信息", "部门信息"}, {"人员信息", "人员信息"}, {"设备大类", "设备类别"},
        {"设备小类", "明细类别"}, {"小类项目（详细信息）", "明细类别项目"}, {"设备计量单位", "设备计量单位"},
        {"设备状况", "设备状况设置"}, {"物料类别", "物料类别"}, {"计量单位", "物料计量单位"},
        {"供货单位信息", "供应商信息"}};
    for (const auto &[command, caption] : expected) {
        m_main->invokeCommand(command);
        QWidget *w = m_main->modules().window(command);
        QVERIFY2(w, qPrintable(command));
        QCOMPARE(w->windowTitle(), caption);
        // Frame with the system menu only.
        QVERIFY(!(w->parentWidget()->windowFlags() & Qt::WindowMaximizeButtonHint));
    }
}

void TestMainWindow::quittingAModuleWindowClosesItsFrame_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("departments") << "部门信息";
    QTest::newRow("units") << "单位信息";
    QTest::newRow("material items") << "物料信息";
    QTest::newRow("operators") << "操作员设置";
}

void TestMainWindow::quittingAModuleWindowClosesItsFrame()
{
    QFETCH(QString, command);
    Login::startSession(session(), operatorWith({}));
    m_main->show();
    QMdiArea *area = m_main->mdiArea();
    // All frames are closed first, so the count of one below is the frame of the command alone.
    area->closeAllSubWindows();  // the navigation panel of the first showing
    QTRY_VERIFY(area->subWindowList().isEmpty());
    // The second round shows that, after 退出, the command makes a fresh window that can be quit
    // again.
    for (int round = 0; round < 2; ++round) {
        m_main->invokeCommand(command);
        QCOMPARE(area->subWindowList().size(), 1);
        QWidget *w = m_main->modules().window(command);
        QVERIFY(w);
        QPointer<QMdiSubWindow> frame = area->subWindowList().first();
        QCOMPARE(frame->widget(), w);
        QPushButton *quit = nullptr;
        for (QPushButton *b : w->findChildren<QPushButton *>())
            if (b->text() == "退出")
                quit = b;
        QVERIFY(quit);
        // 退出 must take the MDI frame with it. The frame's QPointer clears once the frame is
        // deleted.
        quit->click();
        QTRY_VERIFY(!frame);
        QVERIFY(area->subWindowList().isEmpty());
        QVERIFY(!m_main->modules().window(command));
    }

    // Closed by its frame, the window goes with it.
    m_main->invokeCommand(command);
    QPointer<QMdiSubWindow> frame = area->subWindowList().first();
    frame->close();
    QTRY_VERIFY(!frame);
    QVERIFY(area->subWindowList().isEmpty());
}

// Closing a maximised module window must not maximise the next one (the navigation panel has no
// button to restore itself), and a window opened meanwhile gets its own size and place.
void TestMainWindow::aMaximisedWindowKeepsItsStateToItself()
{
    Login::startSession(session(), operatorWith({}));
    // A fixed size gives the MDI viewport room for a window that is neither maximised nor
    // off-centre.
    m_main->resize(1200, 800);
    m_main->show();
    QMdiArea *area = m_main->mdiArea();
    QTRY_COMPARE(area->subWindowList().size(), 1);  // the navigation panel
    QMdiSubWindow *navigation = area->subWindowList().first();
    m_main->invokeCommand("物料信息");
    QMdiSubWindow *items = area->activeSubWindow();
    QVERIFY(items != navigation);
    items->showMaximized();
    m_main->invokeCommand("部门信息");
    QMdiSubWindow *departments = area->activeSubWindow();
    // Even with 物料信息 maximised, the new window opens in its normal state and within one pixel of
    // the viewport's horizontal centre.
    QVERIFY(!departments->isMaximized());
    const QRect viewport = area->viewport()->rect();
    QVERIFY(qAbs(departments->geometry().center().x() - viewport.center().x()) <= 1);
    departments->close();
    area->setActiveSubWindow(items);
    items->showMaximized();
    // Closing the maximised window must leave the navigation panel in its normal state.
    items->close();
    QTRY_COMPARE(area->subWindowList().size(), 1);
    QVERIFY(!navigation->isMaximized());
}

void TestMainWindow::upgradeWindowIsCentred()
{
    // At login the main window is not shown yet; it will fill the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    {
        // The main window is not shown yet, so the upgrade window centres on the screen's
        // available area. Once the main window is shown with a geometry, the upgrade window
        // centres on the main window.
        UpgradeWindow w(m_home->db(), 3, m_main.get());
        w.show();
        QCOMPARE(w.frameGeometry().center(), screen.center());
    }
    m_main->setGeometry(QRect(100, 80, 900, 600));
    m_main->show();
    UpgradeWindow w(m_home->db(), 3, m_main.get());
    w.show();
    QCOMPARE(w.frameGeometry().center(), m_main->frameGeometry().center());
}

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"

// The navigation panel, opened first, must not come forward over the window in use when another closes.
void TestMainWindow::closingAWindowBringsBackTheOneUsedBefore()
{
    Login::startSession(session(), operatorWith({}));
    m_main->show();
    QMdiArea *area = m_main->mdiArea();
    QTRY_COMPARE(area->subWindowList().size(), 1);  // the navigation panel
    // Empty placeholder factories keep this case independent of what those windows contain.
    m_main->modules().add("部门信息", [] { return new QWidget; });
    m_main->modules().add("单位信息", [] { return new QWidget; });
    m_main->invokeCommand("部门信息");
    QWidget *departments = m_main->modules().window("部门信息");
    m_main->invokeCommand("单位信息");
    QPointer<QWidget> units = m_main->modules().window("单位信息");
    // Closing the module widget directly also removes its frame. Focus then returns to 部门信息, not
    // to the navigation panel.
    units->close();
    QTRY_VERIFY(!units);
    QCOMPARE(area->activeSubWindow()->widget(), departments);
    QCOMPARE(area->subWindowList().size(), 2);
}

// The menu command starts a new item even in a registration window already open.
void TestMainWindow::registrationCommandStartsANewItem()
{
    Login::startSession(session(), operatorWith({}));
    m_main->invokeCommand("设备登记");
    QWidget *registration = m_main->modules().window("设备登记");
    QVERIFY(registration);
    auto *name = registration->findChild<QLineEdit *>("Edit2");
    // Unsaved text in Edit2 is the state that a second 设备登记 command must clear.
    name->setText("打印机");
    m_main->invokeCommand("设备登记");
    QCOMPARE(m_main->modules().window("设备登记"), registration);
    QCOMPARE(name->text(), QString());
}

// 设备查询 opens an item in 设备登记 for any operator; 新建 there saves nothing without 设备登记's right.
void TestMainWindow::anItemOpenedToLookAtIsNoWayToRegister()
{
    // One equipment row, so that editEquipment has something to load.
    m_home->db().exec("insert into zcb (zcbh, zcmc, zczkbh) values ('2024010001', '电脑', '01')");
    // With flag 1 missing, 设备登记 is disabled as a command.
    m_main->disableCommands(Login::startSession(session(), operatorWith({1})));
    QVERIFY(!m_main->isCommandEnabled("设备登记"));
    m_main->editEquipment("2024010001");
    QWidget *registration = m_main->modules().window("设备登记");
    QVERIFY(registration);
    QCOMPARE(registration->findChild<QLineEdit *>("Edit2")->text(), QString("电脑"));
    auto *save = registration->findChild<QPushButton *>("BitBtn1");
    QVERIFY(save->isEnabled());  // changing it is the right to change (qx8)
    // BitBtn2 starts a new item. Without the registration right, the save button then turns
    // disabled.
    registration->findChild<QPushButton *>("BitBtn2")->click();
    QVERIFY(!save->isEnabled());
}

// 报表设置 and 数据导入 are menu items only for operators who may set up operators; 禁止修改项目 stays
// out of the menu and its navigation button refuses everyone else.
void TestMainWindow::setUpCommandsFollowTheOperatorsRight_data()
{
    QTest::addColumn<bool>("holdsRight");
    QTest::newRow("with qx23") << true;
    QTest::newRow("without qx23") << false;
}

void TestMainWindow::setUpCommandsFollowTheOperatorsRight()
{
    QFETCH(bool, holdsRight);
    // The row without the right leaves out flag 23 alone.
    m_main->disableCommands(Login::startSession(session(), operatorWith(holdsRight ? QList<int>{} : QList<int>{23})));
    QStringList visible;
    for (QMenu *menu : m_main->menuBar()->findChildren<QMenu *>())
        for (QAction *a : menu->actions())
            if (a->isVisible() && !a->isSeparator())
                visible << a->text();
    for (const QString command : {"报表设置", "数据导入"}) {
        QCOMPARE(visible.contains(command), holdsRight);
        QCOMPARE(m_main->isCommandEnabled(command), holdsRight);
    }
    // 禁止修改项目 is absent from the menu in both rows, but whether it is enabled follows flag 23.
    QVERIFY(!visible.contains("禁止修改项目"));
    QCOMPARE(m_main->isCommandEnabled("禁止修改项目"), holdsRight);

    bool lockedFieldsOpened = false;
    m_main->modules().add("禁止修改项目", [&] { lockedFieldsOpened = true; return new QWidget; });
    m_main->invokeCommand("系统导航");
    auto *panel = qobject_cast<NavigationPanel *>(m_main->modules().window("系统导航"));
    QVERIFY(panel);
    MessageLog log;
    // Only the row without the right expects the refusal box.
    if (!holdsRight)
        log.expect("您无此权限！");
    panel->findChild<QToolButton *>("FlatButton_禁止修改项目")->click();
    QCOMPARE(lockedFieldsOpened, holdsRight);
    QCOMPARE(log.texts(), holdsRight ? QStringList() : QStringList({"您无此权限！"}));
}
