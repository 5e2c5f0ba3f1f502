#include "startup.h"
#include "frmlogin.h"
#include "frmmain.h"
#include "upgradewindow.h"
#include "core/appsettings.h"
#include "core/database.h"
#include "core/schema.h"
#include "core/session.h"
#include "core/startupchecks.h"
#include "core/supportcontact.h"
#include "core/titleprefix.h"
#include "reports/reportcatalogue.h"
#include "help/artwork.h"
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
QString unusableHome(const QString &home, const QString &reason)
{
    return QStringLiteral("程序目录无法使用：%1\n%2").arg(QDir::toNativeSeparators(home), reason);
}

// The engine's reason, said first in words a storekeeper can act on where the engine's own are
// technical English; the engine's words follow for whoever supports them.
QString readableReason(const DbError &e)
{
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
    const bool server = config.kind == QLatin1String("postgresql");
    if (!server && config.kind != QLatin1String("sqlite"))
        return QStringLiteral("karvel.ini 中的 database/kind 只能是 sqlite 或 postgresql，现在是“%1”").arg(config.kind);
    try {
        if (!server) {
            if (QString problem = StartupChecks::writeProblem(config.file); !problem.isEmpty())
                return problem;
            if (!QFileInfo::exists(config.file))
                DataFile::create(config.file, initialPassword);
        }
        db.open(config);
        return StartupChecks::contentProblem(db);
    } catch (const DbError &e) {
        return readableReason(e);
    }
}
}

int exitStatus(Outcome outcome)
{
    return outcome == Outcome::Fail ? 1 : 0;
}

void configureApplication(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("Karvel"));
    QApplication::setWindowIcon(QIcon(Artwork::programIcon(64)));
    QFont f = QApplication::font();
    f.setFamilies({"Noto Sans CJK SC", "WenQuanYi Zen Hei", "WenQuanYi Micro Hei"});
    QApplication::setFont(f);
    auto *translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    TextFields::install();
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

bool connect(Database &db, QWidget *messageParent)
{
    const AppSettings &settings = AppSettings::current();
    const DatabaseConfig config = settings.databaseConfig();
    if (const QString problem = openDataFile(db, config, settings.initialPassword()); !problem.isEmpty()) {
        db.close();
        Messages::info(messageParent, connectionError(AppSettings::describe(config), problem));
        return false;
    }
    // Without a catalogue the program still runs; printing then says "系统错误！".
    try {
        ReportCatalogue::createIfMissing(settings.reportCatalogue());
    } catch (const DbError &) {
    }
    return true;
}

Outcome run(TFrmmain &main, Database &db, const LoginStep &login, QWidget *messageParent)
{
    Session &s = session();
    s.pubtitle = TitlePrefix::decode();
    s.pubczybh = Session::NoOperator;
    if (!useHome(messageParent) || !connect(db, messageParent))
        return Outcome::Fail;
    try {
        const std::optional<OperatorRecord> op = login(db);
        if (!op)
            return Outcome::Quit;
        main.disableCommands(Login::startSession(s, *op));
        main.useBackgroundPicture(op->bjta);
        return afterLogin(main, db) ? Outcome::Run : Outcome::Fail;
    } catch (const DbError &e) {
        // A file damaged in ways the checks above do not look for still ends with a message.
        Messages::info(&main, connectionError(AppSettings::current().dataLocation(), e.message()));
        return Outcome::Fail;
    }
}

Outcome login(TFrmmain &main, Database &db, QWidget *splash)
{
    return run(main, db, [&](Database &connected) {
        TFrmlogin dialog(connected, AppSettings::current().initialPassword());
        if (splash)
            splash->close();
        dialog.exec();
        return dialog.loggedIn();
    }, splash);
}

bool afterLogin(TFrmmain &main, Database &db)
{
    Session &s = session();
    if (!s.loggedIn())
        return false;
    if (QScreen *screen = QGuiApplication::primaryScreen(); screen && screen->geometry().width() < 800)
        Messages::info(&main, QStringLiteral("您使用的电脑分辨率太低，将影响软件使用。推荐1024*768，请更改！"));
    StartupChecks::SystemRow row = StartupChecks::read(db);
    switch (row.status) {
    case StartupChecks::SystemRow::Ok:
        break;
    case StartupChecks::SystemRow::NoRow:
        Messages::info(&main, connectionError(AppSettings::current().dataLocation(), StartupChecks::noSystemRowReason()));
        return false;
    case StartupChecks::SystemRow::ProgramTooOld:
        Messages::info(&main, QStringLiteral("您使用的软件版本太低，请升级！"));
        return false;
    case StartupChecks::SystemRow::NoSchemaVersion:
        Messages::info(&main, QStringLiteral("您使用的数据库版本太低，本软件无法升级，请与软件开发商联系升级数据库。\n电子邮件：%1")
                                  .arg(SupportContact::email));
        return false;
    case StartupChecks::SystemRow::SchemaTooNew:
        Messages::info(&main, QStringLiteral("数据文件来自更新版本的软件（数据库版本 %1，本软件只支持到 %2），"
                                             "本软件不能使用它，请升级软件！\n数据文件：%3")
                                  .arg(row.dbver).arg(Schema::currentVersion).arg(AppSettings::current().dataLocation()));
        return false;
    }
    s.pubdbver = row.dbver;
    db.useWriteAheadLog();
    if (s.pubdbver < Schema::currentVersion) {
        UpgradeWindow upgrade(db, s.pubdbver, &main);
        upgrade.exec();
        row = StartupChecks::read(db);
        s.pubdbver = row.dbver;
    }
    s.pubdb = row.db;
    main.setStatus(s.pubczyxm, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    main.setWindowTitle(s.pubtitle + main.windowTitle());
    return true;
}

int initHome(const QString &home)
{
    AppSettings::setCurrent(home);
    const AppSettings &settings = AppSettings::current();
    QTextStream err(stderr);
    if (const QString problem = StartupChecks::homeProblem(settings.home()); !problem.isEmpty()) {
        err << unusableHome(settings.home(), problem) << Qt::endl;
        return 1;
    }
    try {
        DataFile::create(settings.dataFile(), settings.initialPassword());
        ReportCatalogue::createIfMissing(settings.reportCatalogue());
    } catch (const DbError &e) {
        err << e.message() << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << QStringLiteral("已建立数据文件：") << settings.dataFile() << Qt::endl;
    return 0;
}
}
