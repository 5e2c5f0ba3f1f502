/*
 * Drives start-up from the home folder to the main window, and the command-line actions that
 * create or check a store. The interactive path is run(): useHome(), a warning about an exposed
 * server password, connect() through openDataFile(), removal of backup leftovers, the login step,
 * then afterLogin() for the version checks, the optional upgrade and the main window's status;
 * each failing step shows its own message and yields Outcome::Fail. initHome() creates the store
 * and reports on standard error or output. checkLedger() and checkLog() open the store read-only
 * through openForCheck(), which also refuses an older schema, and fill a CommandResult whose
 * status becomes the exit code.
 */
#include "startup.h"
#include "loginwindow.h"
#include "mainwindow.h"
#include "upgradewindow.h"
#include "core/appsettings.h"
#include "core/database.h"
#include "core/logchain.h"
#include "core/schema.h"
#include "core/session.h"
#include "core/startupchecks.h"
#include "core/supportcontact.h"
#include "core/titleprefix.h"
#include "core/decimals.h"
#include "stock/stockledger.h"
#include "stock/monthlytotals.h"
#include "maintenance/backup.h"
#include "reports/reportcatalogue.h"
#include "help/artwork.h"
#include "widgets/writerwaitnotice.h"
#include "widgets/messages.h"
#include "widgets/textfields.h"
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QScreen>
#include <QTextStream>
#include <QTranslator>

namespace Startup {

namespace {
// Shared by the dialog in useHome() and the standard-error line in initHome(), so both word an
// unusable home the same way.
QString unusableHome(const QString &home, const QString &reason)
{
    return QStringLiteral("程序目录无法使用：%1\n%2").arg(QDir::toNativeSeparators(home), reason);
}

// The engine's reason, said first in words a storekeeper can act on where the engine's own are
// technical English; the engine's words follow for whoever supports them.
QString readableReason(const DbError &e)
{
    // Any other code gets the engine's message unchanged, with no words put before it.
    const QString code = e.nativeCode();
    if (code == QLatin1String("26"))  // SQLITE_NOTADB
        return QStringLiteral("这不是本软件的数据文件，或文件已损坏（%1）").arg(e.message());
    if (code == QLatin1String("11"))  // SQLITE_CORRUPT
        return QStringLiteral("数据文件已损坏，请用备份恢复（%1）").arg(e.message());
    return e.message();
}

// The reason the configured data file cannot be used, or empty; opens db when it can.
QString openDataFile(Database &db, const DatabaseConfig &config, const QString &initialPassword)
{
    // For a server store only the settings are checked before db.open; the write check and the
    // creation apply to a local file.
    const bool server = config.isServer();
    // A settings problem is returned before any file is touched, so a bad database/kind or an
    // oversized ini never leads to a file being created.
    if (QString problem = AppSettings::current().settingsProblem(); !problem.isEmpty())
        return problem;
    try {
        if (!server) {
            // Checked before creation, so a folder that cannot be written is reported in its own
            // words rather than as a failure inside DataFile::create.
            if (QString problem = StartupChecks::writeProblem(config.file); !problem.isEmpty())
                return problem;
            // A missing file is created with the initial password; an existing one is opened as it
            // is.
            if (!QFileInfo::exists(config.file))
                DataFile::create(config.file, initialPassword);
        }
        db.open(config);
        // db is left open even when a content problem is returned; connect() closes it in that
        // case.
        return StartupChecks::contentProblem(db);
    } catch (const DbError &e) {
        return readableReason(e);
    }
}

// Why the program and the data file's versions do not fit together (the sysset row as read);
// empty when they do. An older schema fits: the login upgrades it.
QString versionProblem(const StartupChecks::SystemRow &row)
{
    // Maps each status of the row to a message; Ok falls through to the empty string. For example
    // a file whose row carries version 9, opened by a program whose Schema::currentVersion is 7,
    // gets the SchemaTooNew text naming 9, 7 and the data location.
    switch (row.status) {
    case StartupChecks::SystemRow::Ok:
        break;
    case StartupChecks::SystemRow::NoRow:
        // A missing row is reported with the same wording as a failed connection, naming where the
        // data is.
        return connectionError(AppSettings::current().dataLocation(), StartupChecks::noSystemRowReason());
    case StartupChecks::SystemRow::ProgramTooOld:
        return QStringLiteral("您使用的软件版本太低，请升级！");
    case StartupChecks::SystemRow::NoSchemaVersion:
        return QStringLiteral("您使用的数据库版本太低，本软件无法升级，请与软件开发商联系升级数据库。\n电子邮件：%1")
            .arg(SupportContact::email);
    case StartupChecks::SystemRow::SchemaTooNew:
        return QStringLiteral("数据文件来自更新版本的软件（数据库版本 %1，本软件只支持到 %2），"
                              "本软件不能使用它，请升级软件！\n数据文件：%3")
            .arg(row.dbver).arg(Schema::currentVersion).arg(AppSettings::current().dataLocation());
    }
    return {};
}
}

int exitStatus(Outcome outcome)
{
    // Only Fail counts as an error; Quit and Run both give 0.
    return outcome == Outcome::Fail ? 1 : 0;
}

// The translator is parented to app, so it lives exactly as long as the application object.
void configureApplication(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("Karvel"));
    QApplication::setWindowIcon(QIcon(Artwork::programIcon(64)));
    QFont f = QApplication::font();
    // The families are tried in order; when none is installed Qt falls back to its own choice.
    f.setFamilies({"Noto Sans CJK SC", "WenQuanYi Zen Hei", "WenQuanYi Micro Hei"});
    QApplication::setFont(f);
    auto *translator = new QTranslator(&app);
    // Installed only when the Qt base translation loads; otherwise Qt's standard buttons keep
    // their untranslated text.
    if (translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    TextFields::install();
    WriterWaitNotice::install();
}

QString connectionError(const QString &where, const QString &reason)
{
    return QStringLiteral("数据库连接错误！\n%1：%2").arg(where, reason);
}

bool useHome(QWidget *messageParent)
{
    const QString home = AppSettings::current().home();
    const QString problem = StartupChecks::homeProblem(home);
    if (problem.isEmpty())
        return true;
    Messages::info(messageParent, unusableHome(home, problem));
    return false;
}

// On any problem the handle is closed before the message, so the caller never receives a
// half-opened db; the message names the location through describe().
bool connect(Database &db, QWidget *messageParent)
{
    const AppSettings &settings = AppSettings::current();
    const DatabaseConfig config = settings.databaseConfig();
    if (const QString problem = openDataFile(db, config, settings.initialPassword()); !problem.isEmpty()) {
        db.close();
        Messages::info(messageParent, connectionError(AppSettings::describe(config), problem));
        return false;
    }
    return true;
}

Outcome run(MainWindow &main, Database &db, const LoginStep &login, QWidget *messageParent)
{
    Session &s = session();
    s.pubtitle = TitlePrefix::decode();
    // The operator is reset before any step can fail, so a start that ends early leaves no
    // operator in the session.
    s.pubczybh = Session::NoOperator;
    if (!useHome(messageParent))
        return Outcome::Fail;
    // Only informative: start-up carries on after the warning.
    if (const QString warning = AppSettings::current().exposedPasswordWarning(); !warning.isEmpty())
        Messages::info(messageParent, warning);
    if (!connect(db, messageParent))
        return Outcome::Fail;
    // Runs only once the connection has succeeded.
    Backup::removeLeftovers();
    try {
        const std::optional<OperatorRecord> op = login(db);
        // Cancelling the login ends quietly with Quit, not with Fail.
        if (!op)
            return Outcome::Quit;
        // The main window disables whatever commands startSession() returns for this operator.
        main.disableCommands(Login::startSession(s, *op));
        main.useBackgroundPicture(op->bjta);
        // A false from afterLogin() has already shown its message, so run() only turns it into
        // Fail.
        return afterLogin(main, db) ? Outcome::Run : Outcome::Fail;
    } catch (const DbError &e) {
        // A file damaged in ways the checks above do not look for still ends with a message.
        Messages::info(&main, connectionError(AppSettings::current().dataLocation(), e.message()));
        return Outcome::Fail;
    }
}

// The login window is built on each call with the connected database, shown modally, and
// loggedIn() yields the operator or nothing.
Outcome login(MainWindow &main, Database &db)
{
    // The splash gives way by itself to the first window that shows, a box or the login.
    return run(main, db, [&](Database &connected) {
        LoginWindow dialog(connected, AppSettings::current().initialPassword());
        dialog.exec();
        return dialog.loggedIn();
    });
}

// Checks the session again, so a login step that returned an operator without starting a session
// still ends here with false.
bool afterLogin(MainWindow &main, Database &db)
{
    Session &s = session();
    if (!s.loggedIn())
        return false;
    // A narrow screen only warns; a missing primary screen skips the warning.
    if (QScreen *screen = QGuiApplication::primaryScreen(); screen && screen->geometry().width() < 800)
        Messages::info(&main, QStringLiteral("您使用的电脑分辨率太低，将影响软件使用。推荐1024*768，请更改！"));
    StartupChecks::SystemRow row = StartupChecks::read(db);
    if (const QString problem = versionProblem(row); !problem.isEmpty()) {
        Messages::info(&main, problem);
        return false;
    }
    s.pubdbver = row.dbver;
    // Write-ahead logging is switched on only here, after the version checks pass; the read-only
    // checks never do it.
    db.useWriteAheadLog();
    // After the dialog the row is read again, because the upgrade may have moved the version or
    // left it as it was; for example a file at 5 under a program at 7 reads 7 after a successful
    // upgrade and still 5 after a failed one.
    if (s.pubdbver < Schema::currentVersion) {
        UpgradeWindow upgrade(db, s.pubdbver, &main);
        upgrade.exec();
        row = StartupChecks::read(db);
        s.pubdbver = row.dbver;
    }
    // Report defaults are added only from firstStoreVersion on, using the version as it stands
    // after any upgrade.
    if (s.pubdbver >= ReportCatalogue::firstStoreVersion) {
        // A store without the program's report definitions still works; its prints then find nothing.
        try {
            ReportCatalogue(db).addMissingDefaults();
        } catch (const DbError &) {
        }
    }
    // Taken from the re-read row so it reflects the file after the upgrade.
    s.pubdb = row.db;
    // The status bar gets s.pubczyxm and the login time as yyyy-MM-dd HH:mm:ss.
    main.setStatus(s.pubczyxm, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // The prefix decoded in run() goes before the window's existing title.
    main.setWindowTitle(s.pubtitle + main.windowTitle());
    main.remindOfShortages();
    return true;
}

int initHome(const QString &home)
{
    // Replaces the current settings first, so every read below uses the ini of the given home.
    AppSettings::setCurrent(home);
    const AppSettings &settings = AppSettings::current();
    QTextStream err(stderr);
    if (const QString problem = StartupChecks::homeProblem(settings.home()); !problem.isEmpty()) {
        err << unusableHome(settings.home(), problem) << Qt::endl;
        return 1;
    }
    const DatabaseConfig config = settings.databaseConfig();
    if (const QString problem = AppSettings::current().settingsProblem(); !problem.isEmpty()) {
        err << problem << Qt::endl;
        return 1;
    }
    try {
        if (config.isServer())
            ServerDatabase::create(config, settings.initialPassword());
        else
            DataFile::create(settings.dataFile(), settings.initialPassword());
        // Opened afresh after creation so the report defaults can be written into the new store.
        Database db;
        db.open(config);
        ReportCatalogue(db).addMissingDefaults();
    } catch (const DbError &e) {
        // A server error is prefixed with the server description; a file error is printed alone.
        err << (config.isServer() ? AppSettings::describe(config) + QStringLiteral("：") + e.message() : e.message()) << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << (config.isServer() ? QStringLiteral("已在服务器上建立数据库：") + AppSettings::describe(config)
                                              : QStringLiteral("已建立数据文件：") + settings.dataFile())
                        << Qt::endl;
    return 0;
}

namespace {
// The reason the data cannot be checked now, or empty; opens db when it can. Only reads: the file
// is opened as it is and never created, switched to WAL or upgraded. check names the check in
// the advice to upgrade first.
QString openForCheck(Database &db, const DatabaseConfig &config, const QString &check)
{
    // The file must already exist for the sqlite kind; this path never creates one.
    if (QString problem = AppSettings::current().settingsProblem(); !problem.isEmpty())
        return problem;
    if (config.kind == QLatin1String("sqlite") && !QFileInfo(config.file).isFile())
        return QStringLiteral("数据文件不存在");
    try {
        DatabaseConfig readOnly = config;
        readOnly.readOnly = true;  // not even a log left by a crash is written back
        db.open(readOnly);
        if (QString problem = StartupChecks::contentProblem(db); !problem.isEmpty())
            return problem;
        const StartupChecks::SystemRow row = StartupChecks::read(db);
        if (QString problem = versionProblem(row); !problem.isEmpty())
            return problem;
        // The documents of an older schema may not be laid out as this program reads them, and
        // upgrading is the login's work, not a check's.
        if (row.dbver < Schema::currentVersion)
            return QStringLiteral("数据文件的数据库版本是 %1，本软件的是 %2；请先启动本软件升级数据文件，再%3")
                .arg(row.dbver).arg(Schema::currentVersion).arg(check);
        return {};
    } catch (const DbError &e) {
        return readableReason(e);
    }
}
}

// Status 3 with a message on standard error when the store cannot be opened or checked; otherwise
// every difference goes to standard output, followed by a summary.
CommandResult checkLedger(const QString &home)
{
    AppSettings::setCurrent(home);
    const DatabaseConfig config = AppSettings::current().databaseConfig();
    Database db;
    CommandResult result;
    if (const QString problem = openForCheck(db, config, QStringLiteral("核对库存")); !problem.isEmpty()) {
        result.status = LedgerUnreadable;
        result.err = connectionError(AppSettings::describe(config), problem) + '\n';
        return result;
    }
    LedgerComparison comparison;
    MonthlyTotals::Comparison totals;
    try {
        // Both comparisons share one try, so a DbError in either discards both and reports the
        // store as unreadable.
        comparison = StockLedger(db).compare();
        totals = MonthlyTotals::compare(db);
    } catch (const DbError &e) {
        result.status = LedgerUnreadable;
        result.err = connectionError(AppSettings::describe(config), readableReason(e)) + '\n';
        return result;
    }
    // One tab-separated line per item: item, stored stock, stock recomputed from the documents.
    for (const LedgerDifference &d : comparison.differences)
        result.out += QStringLiteral("%1\t%2\t%3\n").arg(d.item, Decimals::general(d.stored), Decimals::general(d.recomputed));
    // Each item and month (or whole year) whose totals differ: the numbers as stored → from the documents.
    static const QStringList captions{QStringLiteral("入库数量"), QStringLiteral("入库金额"), QStringLiteral("出库数量"), QStringLiteral("出库金额"),
                                      QStringLiteral("盘盈数量"), QStringLiteral("盘盈金额"), QStringLiteral("盘亏数量"), QStringLiteral("盘亏金额")};
    for (const MonthlyTotals::Difference &d : totals.differences) {
        QStringList columns;
        // captions[i] names index i of stored and recomputed; only differing columns are listed,
        // as "caption stored → recomputed".
        for (int i = 0; i < int(captions.size()); ++i)
            if (d.stored[i] != d.recomputed[i])
                columns << QStringLiteral("%1 %2 → %3").arg(captions[i], Decimals::general(d.stored[i]), Decimals::general(d.recomputed[i]));
        // A whole-year key prints just the year; a month is padded to two digits, so month 3
        // prints as 03 after the year.
        const QString period = d.key.month == MonthlyTotals::WholeYear
                                   ? QString::number(d.key.year)
                                   : QStringLiteral("%1-%2").arg(d.key.year).arg(d.key.month, 2, 10, QLatin1Char('0'));
        result.out += QStringLiteral("%1\t%2\t%3\n").arg(d.key.item, period, columns.join(QStringLiteral("，")));
    }
    if (comparison.agrees())
        result.out += QStringLiteral("库存一致：共 %1 个物料。\n").arg(comparison.compared);
    else
        result.out += QStringLiteral("库存不一致：%1 个物料。\n").arg(comparison.differences.size());
    if (!totals.agrees())
        result.out += QStringLiteral("月汇总不一致：%1 处。\n").arg(totals.differences.size());
    // Agrees only when both the stock and the monthly totals agree; either difference gives status
    // 1.
    result.status = comparison.agrees() && totals.agrees() ? LedgerAgrees : LedgerDiffers;
    return result;
}

CommandResult checkLog(const QString &home)
{
    AppSettings::setCurrent(home);
    const DatabaseConfig config = AppSettings::current().databaseConfig();
    Database db;
    CommandResult result;
    // Clears any output already gathered, so an unreadable store prints only the error.
    const auto unreadable = [&](const QString &problem) {
        result.status = LogUnreadable;
        result.out.clear();
        result.err = connectionError(AppSettings::describe(config), problem) + '\n';
        return result;
    };
    if (const QString problem = openForCheck(db, config, QStringLiteral("校验日志")); !problem.isEmpty())
        return unreadable(problem);
    try {
        const LogChain::Result chain = LogChain::check(db);
        QStringList notes;
        QString differs;
        qint64 differsAt = 0;
        int compared = 0;
        // Backups are looked for in home and, for a local file, in the data file's folder; a
        // server store passes an empty second folder.
        for (const QString &file : LogChain::backupsIn(home, config.isServer() ? QString() : QFileInfo(config.file).absolutePath())) {
            const std::optional<LogChain::Anchor> anchor = LogChain::anchorOf(file);
            // Files without an anchor are skipped and not counted.
            if (!anchor)
                continue;
            const LogChain::Comparison c = LogChain::compare(db, *anchor);
            // The earliest point a backup shows altered is where the log was altered.
            if (c.kind == LogChain::Comparison::Differs && (differs.isEmpty() || c.at < differsAt)) {
                differs = c.text;
                differsAt = c.at;
            }
            // Counts every comparison except one against another store, so a differing backup
            // counts as compared.
            compared += c.kind != LogChain::Comparison::OtherStore;
            notes << c.text;
        }
        // A broken chain takes precedence over any backup difference and sets LogAltered.
        if (!chain.whole()) {
            result.out += chain.message() + '\n';
            result.status = LogAltered;
        } else if (!differs.isEmpty()) {
            result.out += QStringLiteral("日志在第 %1 条处被改动。%2\n").arg(differsAt).arg(differs);
            // The differing note already stands in the headline, so its first copy is removed from
            // the notes.
            notes.removeOne(differs);
            result.status = LogAltered;
        } else {
            result.out += chain.message() + '\n';
            result.status = LogWhole;
        }
        for (const QString &note : std::as_const(notes))
            result.out += note + '\n';
        // Finding no comparable backup only adds a note; the status stays as set above.
        if (compared == 0)
            result.out += QStringLiteral("没有找到可以比对的本数据备份（在 %1 及其下一层文件夹中）。\n").arg(QDir::toNativeSeparators(home));
        for (const QString &archive : LogChain::archives(db)) {
            const LogChain::ArchiveCheck kept = LogChain::checkArchive(db, archive);
            result.out += QStringLiteral("归档日志 %1：%2\n").arg(archive, kept.text);
            // An altered archive also makes the status LogAltered, whatever the chain showed.
            if (kept.altered)
                result.status = LogAltered;
        }
    } catch (const DbError &e) {
        return unreadable(readableReason(e));
    }
    return result;
}
}
