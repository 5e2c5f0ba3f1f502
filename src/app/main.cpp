// Karvel: stores of consumable materials and the equipment register.
#include "frmmain.h"
#include "startup.h"
#include "core/appsettings.h"
#include "core/database.h"
#include "help/splashscreen.h"
#include "maintenance/backupcommands.h"
#include <QApplication>
#include <QScreen>
#include <QTextStream>
#include <cstring>

namespace {
struct Options {
    QString home;
    bool init = false;
    bool version = false;
    bool checkLedger = false;
    QString backupFile, restoreFile;
    bool bad = false;
};

Options parse(int argc, char **argv)
{
    Options o;
    o.home = qEnvironmentVariable("KARVEL_HOME");
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--home") && i + 1 < argc)
            o.home = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--init"))
            o.init = true;
        else if (!std::strcmp(argv[i], "--version"))
            o.version = true;
        else if (!std::strcmp(argv[i], "--check-ledger"))
            o.checkLedger = true;
        else if (!std::strcmp(argv[i], "--backup") && i + 1 < argc)
            o.backupFile = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--restore") && i + 1 < argc)
            o.restoreFile = QString::fromLocal8Bit(argv[++i]);
        else if (argv[i][0] == '-' && std::strcmp(argv[i], "-platform") && std::strcmp(argv[i], "--platform"))
            o.bad = true;
        else if (!std::strcmp(argv[i], "-platform") || !std::strcmp(argv[i], "--platform"))
            ++i;
    }
    return o;
}
}

int main(int argc, char **argv)
{
    const Options options = parse(argc, argv);
    if (options.bad || (!options.backupFile.isEmpty() && !options.restoreFile.isEmpty())) {
        QTextStream(stderr) << "usage: karvel [--home DIR] [--init] [--version] [--check-ledger] [--backup FILE] [--restore FILE]" << Qt::endl;
        return 2;
    }
    const bool maintenance = !options.backupFile.isEmpty() || !options.restoreFile.isEmpty();
    if (options.version || options.init || options.checkLedger || maintenance) {
        QCoreApplication core(argc, argv);
        if (options.version) {
            QTextStream(stdout) << "Karvel " << KARVEL_VERSION << Qt::endl;
            return 0;
        }
        const QString home = AppSettings::resolveHome(options.home, QCoreApplication::applicationDirPath());
        if (options.checkLedger) {
            const Startup::CommandResult result = Startup::checkLedger(home);
            QTextStream(stdout) << result.out;
            QTextStream(stderr) << result.err;
            return result.status;
        }
        if (maintenance) {
            const BackupCommands::Result result = options.backupFile.isEmpty()
                ? BackupCommands::restore(home, options.restoreFile)
                : BackupCommands::backup(home, options.backupFile);
            QTextStream(stdout) << result.out;
            QTextStream(stderr) << result.err;
            return result.status;
        }
        return Startup::initHome(home);
    }

    QApplication app(argc, argv);
    Startup::configureApplication(app);
    AppSettings::setCurrent(AppSettings::resolveHome(options.home, QCoreApplication::applicationDirPath()));

    auto *splash = new SplashScreen;
    splash->show();
    splash->repaint();
    QApplication::processEvents();

    Database db;
    TFrmmain main(db);
    const Startup::Outcome outcome = Startup::login(main, db, splash);
    delete splash;
    if (outcome != Startup::Outcome::Run)
        return Startup::exitStatus(outcome);
    // Without a window manager showMaximized() cannot maximise: fill the screen ourselves first.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        main.setGeometry(screen->availableGeometry());
    main.showMaximized();
    return app.exec();
}
