// Several workstations on one store: throughput of the saves when N connections work at once.
//   build/bench/concurrency_bench --home DIR [--connections 8] [--seconds 10] [--seed 1]
// DIR is a home made by `karvel --home DIR --init`; its karvel.ini names the store (a data file or
// a server database). The run adds its own reference rows (codes CC…) and documents to that store,
// then checks it: the exit status is 1 when an engine error occurred or the store is not whole.
// "longest ms" is the longest a single action took, lock waits included; "wait ms" the longest it
// waited for its turn to write on a data file (the writers' queue and the file's lock; on a server
// the waits for locks happen inside the statements and count only in "longest ms").
#include "concurrencyload.h"
#include "core/appsettings.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Saves per second with several connections working on one store at once."));
    parser.addHelpOption();
    parser.addOption({"home", "Program home made by karvel --init.", "DIR"});
    parser.addOption({"connections", "Connections working at once.", "N", "8"});
    parser.addOption({"seconds", "How long they work.", "S", "10"});
    parser.addOption({"seed", "Seed of the workers' random choices.", "SEED", "1"});
    parser.process(app);
    bool connectionsOk = false, secondsOk = false;
    const int connections = parser.value("connections").toInt(&connectionsOk);
    const double seconds = parser.value("seconds").toDouble(&secondsOk);
    if (!parser.isSet("home") || !connectionsOk || connections < 1 || connections > 64 || !secondsOk || seconds <= 0) {
        err << "usage: concurrency_bench --home DIR [--connections 1..64] [--seconds S] [--seed SEED]" << Qt::endl;
        return 2;
    }
    AppSettings::setCurrent(parser.value("home"));
    const DatabaseConfig config = AppSettings::current().databaseConfig();
    ConcurrencyLoad::logIn();
    try {
        Database db;
        db.open(config);
        db.useWriteAheadLog();  // as the program runs a file it accepted; a server ignores it
        ConcurrencyLoad::addReferenceRows(db);
        const ConcurrencyLoad::Baseline before = ConcurrencyLoad::baselineOf(db);

        out << "store: " << AppSettings::describe(config) << ", " << connections << " connections, " << seconds << " s"
            << Qt::endl;
        const ConcurrencyLoad::Run run = ConcurrencyLoad::run(config, connections, int(seconds * 1000),
                                                              parser.value("seed").toUInt());
        const double elapsed = run.elapsedMs / 1000.0;
        int saves = 0;
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                   .arg("action", -16)
                   .arg("done", 7)
                   .arg("per s", 8)
                   .arg("refused", 8)
                   .arg("gone", 6)
                   .arg("longest ms", 11)
                   .arg("wait ms", 8);
        for (int action = 0; action < ConcurrencyLoad::ActionCount; ++action) {
            int refused = 0, gone = 0;
            qint64 longest = 0, longestWait = 0;
            for (const ConcurrencyLoad::WorkerLog &log : run.logs) {
                refused += log.refused[action];
                gone += log.gone[action];
                longest = std::max(longest, log.longestMs[action]);
                longestWait = std::max(longestWait, log.longestWaitMs[action]);
            }
            const int done = run.total(action);
            if (action <= ConcurrencyLoad::SaveEquipment)
                saves += done;
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                       .arg(ConcurrencyLoad::actionName(action), -16)
                       .arg(done, 7)
                       .arg(done / elapsed, 8, 'f', 1)
                       .arg(refused, 8)
                       .arg(gone, 6)
                       .arg(longest, 11)
                       .arg(longestWait, 8);
        }
        out << QStringLiteral("%1 %2 %3\n").arg("saves in total", -16).arg(saves, 7).arg(saves / elapsed, 8, 'f', 1);
        const QStringList errors = run.errors();
        out << "engine errors: " << errors.size() << Qt::endl;
        for (const QString &e : errors.mid(0, 20))
            out << "  " << e << Qt::endl;

        const QStringList problems = ConcurrencyLoad::check(db, before, run);
        out << "store check: " << (problems.isEmpty() ? QStringLiteral("whole, ledger agrees") : QStringLiteral("%1 problems").arg(problems.size()))
            << Qt::endl;
        for (const QString &p : problems.mid(0, 20))
            out << "  " << p << Qt::endl;
        return errors.isEmpty() && problems.isEmpty() ? 0 : 1;
    } catch (const DbError &e) {
        err << "concurrency_bench: " << e.message() << Qt::endl;
        return 1;
    }
}
