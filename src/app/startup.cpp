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
#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QScreen>
#include <QTextStream>
#include <QTranslator>

namespace Startup {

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
}

bool connect(Database &db, QWidget *messageParent)
{
    const AppSettings &settings = AppSettings::current();
    const DatabaseConfig config = settings.databaseConfig();
    try {
        if (config.kind == QLatin1String("sqlite") && !QFileInfo::exists(config.file))
            DataFile::create(config.file, settings.initialPassword());
        db.open(config);
    } catch (const DbError &) {
        Messages::info(messageParent, QStringLiteral("数据库连接错误！"));
        return false;
    }
    // Without a catalogue the program still runs; printing then says "系统错误！".
    try {
        ReportCatalogue::createIfMissing(settings.reportCatalogue());
    } catch (const DbError &) {
    }
    return true;
}

bool login(TFrmmain &main, Database &db, QWidget *splash)
{
    Session &s = session();
    s.pubtitle = TitlePrefix::decode();
    s.pubczybh = Session::NoOperator;
    if (!connect(db, splash))
        return false;
    TFrmlogin dialog(db, AppSettings::current().initialPassword());
    if (splash)
        splash->close();
    dialog.exec();
    if (!dialog.loggedIn())
        return false;
    const OperatorRecord &op = *dialog.loggedIn();
    main.disableCommands(Login::startSession(s, op));
    main.useBackgroundPicture(op.bjta);
    return afterLogin(main, db);
}

bool afterLogin(TFrmmain &main, Database &db)
{
    Session &s = session();
    if (!s.loggedIn())
        return false;
    if (QScreen *screen = QGuiApplication::primaryScreen(); screen && screen->geometry().width() < 800)
        Messages::info(&main, QStringLiteral("您使用的电脑分辨率太低，将影响软件使用。推荐1024*768，请更改！"));
    StartupChecks::SystemRow row = StartupChecks::read(db);
    if (row.status == StartupChecks::SystemRow::ProgramTooOld) {
        Messages::info(&main, QStringLiteral("您使用的软件版本太低，请升级！"));
        return false;
    }
    if (row.status == StartupChecks::SystemRow::NoSchemaVersion) {
        Messages::info(&main, QStringLiteral("您使用的数据库版本太低，本软件无法升级，请与软件开发商联系升级数据库。\n电子邮件：%1")
                                  .arg(SupportContact::email));
        return false;
    }
    s.pubdbver = row.dbver;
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
