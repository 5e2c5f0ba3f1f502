/*
 * Tests start-up from end to end. The cases run Startup::run over homes damaged in many ways,
 * upgrade an old data file, clean up leftover partial files, choose the home, check folder
 * permissions, compare the settings table with the README, initialise a server store, parse the
 * command line and check the version everywhere. Damage callbacks prepare or break a home before
 * start-up, and writeFile and contents let a case compare the data file before and after. loginAs
 * replaces the login dialog with a direct Login::check, and UpgradeClicker presses the upgrade
 * button from a timer so start-up can continue. Several cases run the built program with QProcess
 * to check its exit codes and output.
 */
#include "testsupport.h"
#include "tooling.h"
#include "app/commandline.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "app/upgradewindow.h"
#include "core/appsettings.h"
#include "core/login.h"
#include "core/partialfile.h"
#include "core/passwords.h"
#include "core/programversion.h"
#include "core/schema.h"
#include "core/session.h"
#include "help/splashscreen.h"
#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <functional>

namespace {
// Damages (or prepares) the home before start-up runs.
using Damage = std::function<void(const QString &home)>;

// Creates any missing parent folders first, then replaces the file. A failed open is recorded as a
// test failure.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// An absent or unreadable file reads as an empty array, so a data file that was never made
// compares equal before and after.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Captures code and password by value. The returned step runs Login::check on whatever database
// start-up has opened.
Startup::LoginStep loginAs(const QString &code, const QString &password)
{
    return [=](Database &db) { return Login::check(db, code, password); };
}

// Presses "升级" on the upgrade window as soon as it shows; counts how often it showed.
class UpgradeClicker : public QObject {
public:
    // Polls every 5 ms for a visible UpgradeWindow that has not been clicked yet. m_last keeps the
    // same window from being counted twice while it is still visible.
    UpgradeClicker()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *upgrade = qobject_cast<UpgradeWindow *>(w); upgrade && upgrade->isVisible() && upgrade != m_last) {
                    m_last = upgrade;
                    ++shown;
                    upgrade->findChild<QPushButton *>("Button1")->click();
                }
        });
        m_timer.start(5);
    }
    int shown = 0;

private:
    QTimer m_timer;
    // Held as a QPointer so that a deleted window clears instead of being compared as a stale
    // address.
    QPointer<UpgradeWindow> m_last;
};
}
// Lets QFETCH carry the Damage callback in the data rows.
Q_DECLARE_METATYPE(Damage)

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void damagedFilesEndWithAMessage_data();
    void damagedFilesEndWithAMessage();
    void goodFileStartsAndQuitIsNoFailure();
    void oldFileWithPlainPasswordLogsInAndIsUpgraded();
    void startRemovesWhatKilledBackupsLeft();
    void firstStartMakesPrivateFolders();
    void homeIsChosen_data();
    void homeIsChosen();
    void installedHelpDocumentsAreFound();
    void settingsTableMatchesTheReadme();
    void initMakesAServerStoreOnlyInAnEmptyDatabase();
    void initRefusesAServerDatabaseNotInTheCLocale_data();
    void initRefusesAServerDatabaseNotInTheCLocale();
    void commandLine_data();
    void commandLine();
    void everyOptionIsDescribedOnce();
    void emptyOptionValuesAreUsageErrors_data();
    void emptyOptionValuesAreUsageErrors();
    void oneVersionEverywhere();
    void passwordReadableByOthersIsWarnedOfOnce();
    void splashGivesWayToTheFirstWindow();
};

void TestStartup::initTestCase()
{
    // Keeps password checks cheap across the many logins in this file.
    Passwords::useMinimumCostForTests();
    // Test mode points QStandardPaths at test locations, so the user-folder home does not touch
    // the real one.
    QStandardPaths::setTestModeEnabled(true);
}

void TestStartup::init()
{
    session() = Session();
}

void TestStartup::damagedFilesEndWithAMessage_data()
{
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<QString>("message");  // a regular expression; HOME stands for the home folder
    // Each connection failure starts with this header and the data file's path. HOME is replaced
    // later by the real path, escaped.
    const QString connection = "^数据库连接错误！\nHOME/data/karv\\.db：";
    QTest::newRow("empty file") << Damage([](const QString &h) { writeFile(dataFileIn(h), {}); })
                                << connection + "数据文件是空的，其中没有任何表$";
    QTest::newRow("not a database") << Damage([](const QString &h) { writeFile(dataFileIn(h), QByteArray(4096, 'x')); })
                                    << connection + "这不是本软件的数据文件，或文件已损坏（file is not a database）$";
    QTest::newRow("another program's database")
        << Damage([](const QString &h) {
               Database db;
               DatabaseConfig config;
               QDir().mkpath(h + "/data");
               config.file = dataFileIn(h);
               db.open(config);
               db.exec("create table notes (id integer, text varchar(100))");
           })
        << connection + "不是本程序的数据文件（缺少表 sysset）$";
    QTest::newRow("sysset missing") << dataFileWith({"drop table sysset"})
                                    << connection + "不是本程序的数据文件（缺少表 sysset）$";
    QTest::newRow("sysset empty") << dataFileWith({"delete from sysset"})
                                  << connection + "数据文件已损坏：系统设置表 sysset 中没有记录$";
    QTest::newRow("czyb missing") << dataFileWith({"drop table czyb"})
                                  << connection + "不是本程序的数据文件（缺少表 czyb）$";
    QTest::newRow("program too old") << dataFileWith({"update sysset set bbh = 2"}) << "^您使用的软件版本太低，请升级！$";
    QTest::newRow("schema too new")
        << dataFileWith({QString("update sysset set dbver = %1").arg(Schema::currentVersion + 1)})
        << QString("^数据文件来自更新版本的软件（数据库版本 %1，本软件只支持到 %2），本软件不能使用它，请升级软件！\n"
                   "数据文件：HOME/data/karv\\.db$").arg(Schema::currentVersion + 1).arg(Schema::currentVersion);
    QTest::newRow("no schema version") << dataFileWith({"alter table sysset drop column dbver"})
                                       << "^您使用的数据库版本太低，本软件无法升级，请与软件开发商联系升级数据库。\n电子邮件：";
    QTest::newRow("read-only file")
        << Damage([](const QString &h) {
               dataFileWith({})(h);
               // Owner read only, so the test user cannot write the data file.
               QFile::setPermissions(dataFileIn(h), QFileDevice::ReadOwner);
           })
        << connection + "数据文件是只读的，无法保存修改$";
    QTest::newRow("read-only folder")
        << Damage([](const QString &h) {
               dataFileWith({})(h);
               QFile::setPermissions(h + "/data", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
           })
        << connection + "数据文件所在的目录 HOME/data 是只读的，无法保存修改$";
    // With the home itself read-only and no data folder yet, the message names the home, where the
    // folder would have to be created.
    QTest::newRow("read-only folder, no file yet")
        << Damage([](const QString &h) { QFile::setPermissions(h, QFileDevice::ReadOwner | QFileDevice::ExeOwner); })
        << connection + "数据文件所在的目录 HOME 是只读的，无法保存修改$";
    QTest::newRow("unknown database kind")
        << Damage([](const QString &h) { QSettings(h + "/karvel.ini", QSettings::IniFormat).setValue("database/kind", "mysql"); })
        << "^数据库连接错误！\nHOME/data/karv\\.db：karvel\\.ini 中的 database/kind 只能是 sqlite 或 postgresql，现在是“mysql”$";
    // Only the start of the message is fixed, and .+ accepts whatever reason the engine gives for
    // the refused connection.
    QTest::newRow("server unreachable")
        << Damage([](const QString &h) {
               QSettings ini(h + "/karvel.ini", QSettings::IniFormat);
               ini.setValue("database/kind", "postgresql");
               ini.setValue("database/port", 1);  // nothing listens there
           })
        << "^数据库连接错误！\n服务器 127\\.0\\.0\\.1:1 上的数据库 karv：.+";
    QTest::newRow("home is a file") << Damage([](const QString &h) {
        // A plain file in place of the home folder makes the home unusable before any database
        // step.
        QDir(h).removeRecursively();
        writeFile(h, "x");
    }) << "^程序目录无法使用：HOME\n这是一个文件，不是目录$";
}

void TestStartup::damagedFilesEndWithAMessage()
{
    QFETCH(Damage, damage);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString home = dir.path() + "/home";
    QDir().mkpath(home);
    damage(home);
    // Snapshot of the data file after the damage. It is compared at the end to show that start-up
    // changed nothing.
    const QByteArray before = contents(dataFileIn(home));

    // HOME becomes the escaped path, so dots and other special characters in the temporary folder
    // match literally.
    const QRegularExpression expected(QString(message).replace("HOME", QRegularExpression::escape(home)));
    MessageLog log;
    log.expect(expected);
    AppSettings::setCurrent(home);
    Database db;
    MainWindow main(db);
    const Startup::Outcome outcome = Startup::run(main, db, loginAs("0001", "8530"));
    // Fail maps to exit status 1.
    QCOMPARE(outcome, Startup::Outcome::Fail);
    QCOMPARE(Startup::exitStatus(outcome), 1);
    QCOMPARE(log.boxes.size(), 1);
    QVERIFY2(expected.match(log.boxes.first().text).hasMatch(), qPrintable(log.boxes.first().text));
    QCOMPARE(log.boxes.first().title, QString("提示信息"));
    // Nothing of the file is lost or replaced.
    QCOMPARE(contents(dataFileIn(home)), before);

    // Restores write and search permission so that QTemporaryDir can remove the folders that the
    // read-only rows locked.
    QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(home + "/data", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestStartup::goodFileStartsAndQuitIsNoFailure()
{
    TestHome home;
    MessageLog log;
    Database &db = home.db();
    MainWindow main(db);
    QCOMPARE(Startup::run(main, db, loginAs("0001", "8530")), Startup::Outcome::Run);
    QVERIFY(log.boxes.isEmpty());
    QCOMPARE(session().pubczybh, QString("0001"));
    QCOMPARE(session().pubdbver, Schema::currentVersion);

    session() = Session();
    // A login step that returns no operator acts like a cancelled dialog. The result is Quit with
    // exit status 0 and no message.
    const Startup::Outcome cancelled = Startup::run(main, db, [](Database &) { return std::optional<OperatorRecord>(); });
    QCOMPARE(cancelled, Startup::Outcome::Quit);
    QCOMPARE(Startup::exitStatus(cancelled), 0);
    QVERIFY(log.boxes.isEmpty());
}

// A backup or a restore killed half-way left its partial file in the home; one that another instance
// is writing right now stays.
void TestStartup::startRemovesWhatKilledBackupsLeft()
{
    TestHome home;
    for (const QString &folder : {home.path(), home.path() + "/data"}) {
        // Leftovers go into both the home and its data folder, each with a journal beside it, and
        // all of them must be removed.
        writeFile(folder + "/" + PartialFile::NamePrefix + "killed", QByteArray(4096, 'x'));
        writeFile(folder + "/" + PartialFile::NamePrefix + "killed-journal", "j");
    }
    // A partial file held by a live PartialFile stands for one another instance is writing, so it
    // must survive.
    PartialFile running;
    running.create(home.path());
    MessageLog log;
    Database &db = home.db();
    MainWindow main(db);
    QCOMPARE(Startup::run(main, db, [](Database &) { return std::optional<OperatorRecord>(); }), Startup::Outcome::Quit);
    QCOMPARE(QDir(home.path()).entryList({PartialFile::NamePrefix + "*"}, QDir::Files | QDir::Hidden),
             QStringList({QFileInfo(running.path()).fileName()}));
    QCOMPARE(QDir(home.path() + "/data").entryList({PartialFile::NamePrefix + "*"}, QDir::Files | QDir::Hidden), QStringList());
}

void TestStartup::oldFileWithPlainPasswordLogsInAndIsUpgraded()
{
    TestHome home;
    // A plain-text password and dbver 4 make an old file. Start-up must log in with it, upgrade
    // it, and leave a password that Passwords::verify accepts.
    home.db().exec("update czyb set kl = '8530'");
    home.db().exec("update sysset set dbver = 4");
    home.db().exec("drop index bgypckzb_cksj");  // the step from 4 makes it again
    // Closed, so start-up opens its own connection from the home settings.
    home.db().close();

    MessageLog log;
    log.expect("数据库升级完毕！");
    UpgradeClicker clicker;
    Database db;
    MainWindow main(db);
    QCOMPARE(Startup::run(main, db, loginAs("0001", "8530")), Startup::Outcome::Run);
    // The upgrade window showed exactly once, and the clicker pressed it once.
    QCOMPARE(clicker.shown, 1);
    QCOMPARE(log.texts(), QStringList({"数据库升级完毕！"}));
    QCOMPARE(session().pubdbver, Schema::currentVersion);
    QVERIFY(Passwords::verify(db.scalar("select kl from czyb").toString(), "8530"));
    QVERIFY(db.hasRow("select 1 from sqlite_master where type = 'index' and name = 'bgypckzb_cksj'"));
}

void TestStartup::firstStartMakesPrivateFolders()
{
    QTemporaryDir dir;
    const QString home = dir.path() + "/new/home";
    MessageLog log;
    AppSettings::setCurrent(home);
    Database db;
    // useHome makes the missing home folders, including the new parent, before connect creates the
    // data file.
    QVERIFY(Startup::useHome(nullptr));
    QVERIFY(Startup::connect(db, nullptr));
    QVERIFY(log.boxes.isEmpty());
    const auto privateFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const auto privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Owner, group and other bits; Qt's "user" bits only repeat what the owner may do.
    const auto modeOf = [](const QString &path) { return QFile::permissions(path) & QFileDevice::Permissions(0x7077); };
    // In Unix terms, the folders must be 0700 and the data file 0600.
    for (const QString &folder : {home, home + "/data"})
        QCOMPARE(modeOf(folder), privateFolder);
    QCOMPARE(modeOf(home + "/data/karv.db"), privateFile);
    QVERIFY(!QFileInfo::exists(home + "/report"));  // the report designs are in the store
}

void TestStartup::homeIsChosen_data()
{
    QTest::addColumn<bool>("requested");
    QTest::addColumn<bool>("dataBesideProgram");
    QTest::addColumn<QString>("expected");
    QTest::newRow("--home wins over a portable folder") << true << true << "REQUESTED";
    QTest::newRow("--home") << true << false << "REQUESTED";
    QTest::newRow("portable: data beside the program") << false << true << "PROGRAM";
    QTest::newRow("the user's data folder") << false << false << "USER";
}

void TestStartup::homeIsChosen()
{
    QFETCH(bool, requested);
    QFETCH(bool, dataBesideProgram);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString program = dir.path() + "/bin";
    QDir().mkpath(program);
    if (dataBesideProgram)
        QDir().mkpath(program + "/data");
    // The requested path contains mine/.., so the result must be cleaned to dir/elsewhere.
    const QString chosen = AppSettings::resolveHome(requested ? dir.path() + "/mine/../elsewhere" : QString(), program);
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/karvel";
    // The names in the data rows map to paths built here, because those paths depend on the
    // temporary folder.
    const QHash<QString, QString> homes = {{"REQUESTED", dir.path() + "/elsewhere"}, {"PROGRAM", program}, {"USER", user}};
    QCOMPARE(chosen, homes.value(expected));
    QVERIFY(!chosen.startsWith(QDir::homePath() + "/.local"));  // test mode keeps the real one untouched
}

void TestStartup::installedHelpDocumentsAreFound()
{
    // An installed program has no help documents beside it but in <prefix>/share/karvel/帮助文档.
    TestHome home;
    const QString installed = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/karvel/帮助文档");
    const bool besideProgram = QFileInfo(QCoreApplication::applicationDirPath() + "/帮助文档").isDir();
    // Documents beside the test binary take precedence, so the shared-folder lookup cannot be
    // observed in that case.
    if (besideProgram)
        QSKIP("documents beside the test program take precedence");
    const QString share = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share");
    // share must not exist beforehand, so removing it at the end deletes only what this case made.
    QVERIFY(!QFileInfo::exists(share));
    QVERIFY(QDir().mkpath(installed));
    QCOMPARE(AppSettings::current().helpFolder(), installed);
    QDir(share).removeRecursively();
    // Without either folder, helpFolder falls back to 帮助文档 in the home.
    QCOMPARE(AppSettings::current().helpFolder(), home.path() + "/帮助文档");
}

void TestStartup::settingsTableMatchesTheReadme()
{
    QFile readme(README_FILE);
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    // The section runs from its heading to the next level-two heading.
    const qsizetype start = text.indexOf("## Settings");
    QVERIFY(start >= 0);
    // If no later heading exists, indexOf gives -1, the length becomes negative, and mid takes the
    // rest of the text.
    const QString section = text.mid(start, text.indexOf("\n## ", start + 1) - start);
    QStringList readmeKeys;
    // Matches table rows. Group 1 is the key, group 2 is an optional back-quoted default, and
    // group 3 is that default's text.
    static const QRegularExpression row("^\\| `([^`]+)` \\| (`([^`]*)`)?", QRegularExpression::MultilineOption);
    for (auto it = row.globalMatch(section); it.hasNext();) {
        const auto m = it.next();
        readmeKeys << m.captured(1);
        const auto known = std::ranges::find_if(AppSettings::defaults(), [&](const SettingDefault &s) { return m.captured(1) == s.key; });
        QVERIFY2(known != AppSettings::defaults().end(), qPrintable("README names an unknown key " + m.captured(1)));
        // A default the program computes is described in words, not quoted as a value.
        QCOMPARE(m.captured(2).isEmpty() ? QString() : m.captured(3),
                 known->value ? QString::fromUtf8(known->value) : QString());
    }
    QStringList codeKeys;
    for (const SettingDefault &s : AppSettings::defaults())
        codeKeys << s.key;
    // Both sides must have the same keys in the same order, with none missing and none extra.
    QCOMPARE(readmeKeys, codeKeys);

    // And the program really uses those defaults.
    TestHome home;
    for (const SettingDefault &s : AppSettings::defaults())
        if (s.value)
            QCOMPARE(AppSettings::current().value(s.key).toString(), QString::fromUtf8(s.value));
}

void TestStartup::initMakesAServerStoreOnlyInAnEmptyDatabase()
{
    // This case needs the server tool and runs against a new server database.
    REQUIRE_TOOL("server");
    const DatabaseConfig server = TestEngine::newServerDatabase();
    QTemporaryDir home;
    TestEngine::writeSettings(home.path(), server);
    // initHome returns 0 when it builds the store and 1 when it refuses.
    QCOMPARE(Startup::initHome(home.path()), 0);
    QVERIFY(!QFileInfo::exists(home.path() + "/data/karv.db"));  // the store is on the server
    {
        Database db;
        db.open(server);
        QCOMPARE(db.scalar("select db from sysset").toString(), QString("postgresql"));
        QCOMPARE(db.scalar("select dbver from sysset").toInt(), Schema::currentVersion);
        // A supplier row marks the database as in use for the second initHome.
        db.exec("insert into gysb (gysbh, gysmc) values ('G1', '供应商')");
    }
    // A database in use is never built over: refused, and its rows stay.
    QCOMPARE(Startup::initHome(home.path()), 1);
    {
        Database db;
        db.open(server);
        QCOMPARE(db.scalar("select count(*) from gysb").toInt(), 1);
        QCOMPARE(db.scalar("select count(*) from czyb").toInt(), 1);
    }
    TestEngine::dropServerDatabase(server);
}

void TestStartup::initRefusesAServerDatabaseNotInTheCLocale_data()
{
    QTest::addColumn<QString>("collate");
    QTest::addColumn<QString>("ctype");
    // Each row changes one locale setting only, so each setting must be refused on its own.
    QTest::newRow("collation C.UTF-8") << "C.UTF-8" << "C";
    QTest::newRow("character classes C.UTF-8") << "C" << "C.UTF-8";
}

void TestStartup::initRefusesAServerDatabaseNotInTheCLocale()
{
    QFETCH(QString, collate);
    QFETCH(QString, ctype);
    REQUIRE_TOOL("server");
    const DatabaseConfig server = TestEngine::newServerDatabase({}, collate, ctype);
    QTemporaryDir home;
    TestEngine::writeSettings(home.path(), server);
    QCOMPARE(Startup::initHome(home.path()), 1);
    try {
        ServerDatabase::create(server, "8530");
        QFAIL("a database in another locale was accepted");
    } catch (const DbError &e) {
        // The command that makes a right one, for this database and user.
        QVERIFY2(e.message().contains("createdb --owner postgres --encoding UTF8 --locale C --template template0 " + server.name),
                 qPrintable(e.message()));
        // The message quotes the setting that is not C. For example, collate C.UTF-8 with ctype C
        // gives “C.UTF-8”.
        QVERIFY2(e.message().contains("“" + (collate == "C" ? ctype : collate) + "”"), qPrintable(e.message()));
    }
    {
        Database db;
        db.open(server);
        QVERIFY(db.handle().tables().isEmpty());  // nothing made
    }
    TestEngine::dropServerDatabase(server);
}

void TestStartup::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("environmentHome");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("problem");  // empty: usable
    // Columns: the arguments after the program name, the environment home, the expected home and
    // the expected problem.
    QTest::newRow("nothing") << QStringList{} << "" << "" << "";
    QTest::newRow("KARVEL_HOME") << QStringList{} << "/env" << "/env" << "";
    QTest::newRow("--home wins") << QStringList{"--home", "/mine"} << "/env" << "/mine" << "";
    // Qt's own -platform option and its value pass through without a problem.
    QTest::newRow("Qt's -platform") << QStringList{"-platform", "offscreen", "--init"} << "" << "" << "";
    // An empty --home is an error even when the environment supplies a home.
    QTest::newRow("--home empty") << QStringList{"--home", ""} << "/env" << "" << "选项 --home 需要一个不为空的值";
    QTest::newRow("--home last") << QStringList{"--init", "--home"} << "" << "" << "选项 --home 需要一个不为空的值";
    QTest::newRow("--backup empty") << QStringList{"--backup", ""} << "" << "" << "选项 --backup 需要一个不为空的值";
    QTest::newRow("--restore empty") << QStringList{"--restore", "", "--home", "/h"} << "" << ""
                                     << "选项 --restore 需要一个不为空的值";
    QTest::newRow("unknown option") << QStringList{"--hme", "/h"} << "" << "" << "未知的选项：--hme";
    QTest::newRow("backup and restore") << QStringList{"--backup", "a.kvb", "--restore", "b.kvb"} << "" << ""
                                        << "--backup 与 --restore 不能同时使用";
    QTest::newRow("two checks") << QStringList{"--check-log", "--check-ledger"} << "" << ""
                                << "--check-ledger 与 --check-log 不能同时使用";
    QTest::newRow("check and backup") << QStringList{"--check-log", "--backup", "a.kvb"} << "" << ""
                                      << "--check-log 与 --backup 不能同时使用";
}

void TestStartup::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, environmentHome);
    QFETCH(QString, home);
    QFETCH(QString, problem);
    // The program name is prepended, as in a real argument list.
    const CommandLine c = CommandLine::parse(QStringList{"karvel"} + arguments, environmentHome);
    QCOMPARE(c.problem, problem);
    if (problem.isEmpty())
        QCOMPARE(c.home, home);
}

// The options the parser takes and the ones --help and the manual page describe come from one table.
void TestStartup::everyOptionIsDescribedOnce()
{
    const QString help = CommandLine::helpText();
    const QString manual = CommandLine::manualPage("9.9");
    // The manual page header carries the version it is given, here 9.9.
    QVERIFY(manual.startsWith(".TH KARVEL 1 \"\" \"Karvel 9.9\""));
    for (const CommandLine::Option &o : CommandLine::options()) {
        const QString name = QString::fromLatin1(o.name);
        QStringList arguments{"karvel", name};
        // Options that take a value get a placeholder "x", so parse sees a complete option.
        if (o.value)
            arguments << "x";
        QCOMPARE(CommandLine::parse(arguments, {}).problem, QString());
        const QString shown = o.value ? name + ' ' + QString::fromLatin1(o.value) : name;
        // --help lists each option on its own line, indented two spaces, followed by its value
        // name if it has one.
        QVERIFY2(help.contains("\n  " + shown + '\n'), qPrintable(shown));
        QVERIFY2(CommandLine::usage().contains(name), qPrintable(name));
        // Hyphens are escaped in the troff text, so --home appears as \-\-home after .TP.
        QVERIFY2(manual.contains(".TP\n\\fB" + QString(name).replace("-", "\\-") + "\\fR"), qPrintable(name));
    }
    QVERIFY(CommandLine::parse({"karvel", "--help"}, {}).help);

    QProcess karvel;
    karvel.start(KARVEL_EXE, {"--help"});
    QVERIFY(karvel.waitForFinished(30000));
    QCOMPARE(karvel.exitCode(), 0);
    // The built program prints exactly the same help text and exits with 0.
    QCOMPARE(QString::fromUtf8(karvel.readAllStandardOutput()), help);
}

void TestStartup::emptyOptionValuesAreUsageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--home") << QStringList{"--home", "", "--init"};
    QTest::newRow("--backup") << QStringList{"--backup", ""};
    QTest::newRow("--restore") << QStringList{"--restore", ""};
}

// Run as from a script whose variable is unset, without a display: a usage error, and nothing made.
void TestStartup::emptyOptionValuesAreUsageErrors()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    QProcess karvel;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With no display settings and with HOME and XDG_DATA_HOME pointing at a temporary folder, the
    // run can reach neither the user's files nor a screen.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.insert("HOME", dir.path());
    env.insert("XDG_DATA_HOME", dir.path() + "/data");
    karvel.setProcessEnvironment(env);
    karvel.start(KARVEL_EXE, arguments);
    QVERIFY(karvel.waitForFinished(30000));
    QCOMPARE(karvel.exitStatus(), QProcess::NormalExit);
    // Exit code 2 marks a usage error, apart from 1 for a start-up failure.
    QCOMPARE(karvel.exitCode(), 2);
    const QString err = QString::fromUtf8(karvel.readAllStandardError());
    QVERIFY2(err.contains("需要一个不为空的值") && err.contains("usage: karvel"), qPrintable(err));
    // No home folder is made under the XDG data folder.
    QVERIFY(!QFileInfo::exists(dir.path() + "/data/karvel"));
}

void TestStartup::oneVersionEverywhere()
{
    QCOMPARE(ProgramVersion::text(), QString(PROJECT_VERSION_TEXT));
    QProcess karvel;
    karvel.start(KARVEL_EXE, {"--version"});
    QVERIFY(karvel.waitForFinished(30000));
    QCOMPARE(karvel.exitCode(), 0);
    // The built program's --version output must match the version compiled into this test.
    QCOMPARE(QString::fromUtf8(karvel.readAllStandardOutput()).trimmed(), "Karvel " + ProgramVersion::text());
}

void TestStartup::passwordReadableByOthersIsWarnedOfOnce()
{
    TestHome home;
    QFile ini(home.path() + "/karvel.ini");
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[database]\npassword=pw\n");  // kept for a server, unused by the data file
    ini.close();
    // The group and other read bits make the file readable by other users.
    QVERIFY(ini.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                               | QFileDevice::ReadOther));
    const QString warning = QString("设置文件 %1 中保存着服务器口令，而其他用户也能读取这个文件。\n"
                                    "请执行 chmod 600 %1，或把口令从中删去、改存在 ~/.pgpass 中。")
                                .arg(home.path() + "/karvel.ini");
    MessageLog log;
    // The warning comes once, and start-up still reaches Run.
    log.expect(warning);
    Database db;
    MainWindow main(db);
    QCOMPARE(Startup::run(main, db, loginAs("0001", "8530")), Startup::Outcome::Run);
    QCOMPARE(log.texts(), QStringList{warning});
    QVERIFY(log.texts().first().contains("chmod 600"));
}

// Kept on top, the splash would hide a box that waits for an answer.
void TestStartup::splashGivesWayToTheFirstWindow()
{
    SplashScreen splash;
    splash.show();
    QVERIFY(splash.isVisible());
    // A tooltip window must not push the splash away.
    QWidget tip(nullptr, Qt::ToolTip);
    tip.show();
    QVERIFY(splash.isVisible());  // not for a tooltip
    QDialog box;
    // Showing an ordinary dialog hides the splash.
    box.show();
    QVERIFY(!splash.isVisible());
    QVERIFY(box.isVisible());
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
