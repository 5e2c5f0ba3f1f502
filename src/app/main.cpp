// Karvel: stores of consumable materials and the equipment register.
#include "commandline.h"
#include "mainwindow.h"
#include "startup.h"
#include "core/appsettings.h"
#include "core/database.h"
#include "core/programversion.h"
#include "help/splashscreen.h"
#include "maintenance/backupcommands.h"
#include <QApplication>
#include <QScreen>
#include <QTextStream>
#include <QTimer>

int main(int argc, char **argv)
{
    // Checked before any application object exists: a bad command line never opens a window.
    QStringList arguments;
    // Each argument, argv[0] included, is decoded from the local 8-bit encoding, since
    // CommandLine::parse expects the program name first.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine options = CommandLine::parse(arguments, qEnvironmentVariable("KARVEL_HOME"));
    // An unusable command line prints the problem and the usage on stderr and ends with status 2,
    // before any Qt application object exists.
    if (!options.problem.isEmpty()) {
        QTextStream(stderr) << "karvel: " << options.problem << '\n' << CommandLine::usage() << Qt::endl;
        return 2;
    }
    if (options.help) {
        QTextStream(stdout) << CommandLine::helpText() << Qt::flush;
        return 0;
    }
    const bool maintenance = options.maintenance();
    // Each of these runs without a GUI: a QCoreApplication is enough and no window is created.
    if (options.version || options.init || options.checkLedger || options.checkLog || maintenance) {
        QCoreApplication core(argc, argv);
        if (options.version) {
            QTextStream(stdout) << "Karvel " << ProgramVersion::text() << Qt::endl;
            return 0;
        }
        // This needs the QCoreApplication above, because applicationDirPath reads it. The home
        // comes from --home or KARVEL_HOME, else AppSettings chooses it.
        const QString home = AppSettings::resolveHome(options.home, QCoreApplication::applicationDirPath());
        // The warning is only printed; the command still runs.
        if (const QString warning = AppSettings(home).exposedPasswordWarning(); !warning.isEmpty())
            QTextStream(stderr) << warning << Qt::endl;
        if (options.checkLedger || options.checkLog) {
            // When both checks are asked for, the ledger check is the one that runs.
            const Startup::CommandResult result = options.checkLedger ? Startup::checkLedger(home) : Startup::checkLog(home);
            QTextStream(stdout) << result.out;
            QTextStream(stderr) << result.err;
            return result.status;
        }
        if (maintenance) {
            // maintenance() means at least one file is set. A backup file takes precedence;
            // otherwise the restore file is used.
            const BackupCommands::Result result = options.backupFile.isEmpty()
                ? BackupCommands::restore(home, options.restoreFile)
                : BackupCommands::backup(home, options.backupFile);
            QTextStream(stdout) << result.out;
            QTextStream(stderr) << result.err;
            return result.status;
        }
        // The condition at the top of this branch leaves --init as the only case that reaches
        // here.
        return Startup::initHome(home);
    }

    QApplication app(argc, argv);
    Startup::configureApplication(app);
    // The current settings are set before the splash, the database and the main window are made,
    // so all of them can read them.
    AppSettings::setCurrent(AppSettings::resolveHome(options.home, QCoreApplication::applicationDirPath()));

    auto *splash = new SplashScreen;
    splash->show();
    // repaint and processEvents draw the splash now, since no event loop runs yet.
    splash->repaint();
    QApplication::processEvents();

    Database db;
    MainWindow main(db);
    // The main window exists before login so Startup::login can act on it. The splash stays up
    // until login ends, whatever the outcome.
    const Startup::Outcome outcome = Startup::login(main, db);
    delete splash;
    if (outcome != Startup::Outcome::Run)
        return Startup::exitStatus(outcome);
    // Without a window manager showMaximized() cannot maximise: fill the screen ourselves first.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        main.setGeometry(screen->availableGeometry());
    main.showMaximized();
    // Queued with a zero delay, so the automatic backups start only once app.exec() runs the event
    // loop.
    QTimer::singleShot(0, &main, [&main] { main.startAutomaticBackups(); });
    return app.exec();
}
