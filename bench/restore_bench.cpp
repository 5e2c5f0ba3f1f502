// Times a restore of a large store beside its anchors: the engine's own bulk copy of the same rows.
//
//   build/bench/karvel-generate --home DIR --items 10000 --documents 100000 --lines 1000000
//   build/bench/restore_bench --home DIR [--runs 3] [--server HOST:PORT] [--work FOLDER]
//
// The store of DIR (a data file) is written as a backup and copied to a work folder (not timed);
// the work copy is the live store the restores replace, again and again, with the backup's rows.
//
// Data file: each karvel run is a whole restore, timed in its parts: the checks (prepare()), the
// keeping of the old data (karv_old…db), and the copy (every table's rows replaced, one
// transaction, committed). The anchor is the `sqlite3` command-line tool on another copy of the
// live store: attach the backup, then in one transaction per table "delete from t; insert into
// main.t (columns) select columns from backup.t", commit. Karvel and anchor runs alternate.
//
// Server (--server, else KARVEL_TEST_SERVER; user postgres, as the test server has it): a database
// made for the bench is restored into the same way, and the copy is timed beside `psql -1` loading
// the same rows (each table dumped from the backup to a CSV file first, not timed) with
// "delete from t; \copy t (columns) from 'file' csv" per table in one transaction.
//
// Prints every run and the median of each side with their ratio.
#include "core/appsettings.h"
#include "core/database.h"
#include "core/schema.h"
#include "maintenance/backup.h"
#include "maintenance/ownschema.h"
#include "maintenance/restore.h"
#include "maintenance/tablecopy.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {
QTextStream out(stdout), err(stderr);

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void copyFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw std::runtime_error(("cannot copy " + from + " to " + to).toStdString());
    QFile(to).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The column list of a table, as the restore copies it: the program's own names.
QString columnsOf(const OwnSchema::Table &table)
{
    QStringList names;
    for (const OwnSchema::Column &c : table.columns)
        names << TableCopy::quoted(c.name);
    return names.join(',');
}

// Runs a tool with a script on its standard input; its seconds, or throws with what it said.
double runTool(const QString &program, const QStringList &args, const QByteArray &script)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    p.start(program, args);
    if (!p.waitForStarted())
        throw std::runtime_error((program + " does not start").toStdString());
    p.write(script);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const QByteArray said = p.readAll();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || said.contains("rror"))
        throw std::runtime_error((program + ": " + QString::fromUtf8(said)).toStdString());
    return seconds;
}

struct Times {
    double checks = 0, keeping = 0, copy = 0;
};

// One whole restore of backup into live, its parts timed; the kept copy is removed afterwards.
Times restoreOnce(Database &live, const QString &backup)
{
    Times t;
    Restore restore(live);
    QElapsedTimer timer;
    timer.start();
    const RestoreOutcome checked = restore.prepare(backup);
    if (checked.kind != RestoreOutcome::Ready)
        throw std::runtime_error(checked.text().toStdString());
    t.checks = timer.nsecsElapsed() / 1e9;
    qint64 copyStart = -1;
    restore.onProgress([&](const RestoreProgress &step) {
        if (copyStart < 0 && !step.table.isEmpty())
            copyStart = timer.nsecsElapsed();
    });
    const qint64 replaceStart = timer.nsecsElapsed();
    const QString kept = restore.replace();
    const qint64 end = timer.nsecsElapsed();
    t.keeping = (copyStart - replaceStart) / 1e9;
    t.copy = (end - copyStart) / 1e9;
    QFile::remove(kept);
    return t;
}

void printRun(int run, const Times &t, double anchor, const QString &anchorName)
{
    out << QStringLiteral("  run %1: checks %2 s, keeping the old data %3 s, copy %4 s; %5 %6 s")
               .arg(run).arg(t.checks, 0, 'f', 2).arg(t.keeping, 0, 'f', 2).arg(t.copy, 0, 'f', 2)
               .arg(anchorName).arg(anchor, 0, 'f', 2)
        << Qt::endl;
}

void printMedians(const std::vector<Times> &karvel, const std::vector<double> &anchor, const QString &anchorName)
{
    std::vector<double> checks, keeping, copy;
    for (const Times &t : karvel) {
        checks.push_back(t.checks);
        keeping.push_back(t.keeping);
        copy.push_back(t.copy);
    }
    const double c = median(copy), a = median(anchor);
    out << QStringLiteral("  median: checks %1 s, keeping the old data %2 s, copy %3 s; %4 %5 s; copy / anchor %6")
               .arg(median(checks), 0, 'f', 2).arg(median(keeping), 0, 'f', 2).arg(c, 0, 'f', 2)
               .arg(anchorName).arg(a, 0, 'f', 2).arg(a > 0 ? c / a : 0, 0, 'f', 2)
        << Qt::endl;
}

// A path in the tools' scripts: as an SQL or psql literal ('' for a quote), and as an argument of
// sqlite3's dot commands (in double quotes, where a backslash escapes).
QByteArray quotedLiteral(const QString &path)
{
    const QByteArray quote(1, '\'');
    return quote + QString(path).replace('\'', QStringLiteral("''")).toUtf8() + quote;
}

QByteArray dotArgument(const QString &path)
{
    return "\"" + QString(path).replace('\\', QStringLiteral("\\\\")).replace('"', QStringLiteral("\\\"")).toUtf8() + "\"";
}

void benchDataFile(const QString &work, const QString &store, const QString &backup, int runs)
{
    const QString live = work + "/data/karv.db", anchorLive = work + "/anchor.db";
    copyFile(store, live);
    copyFile(store, anchorLive);
    DatabaseConfig config;
    config.file = live;
    Database db;
    db.open(config);

    QByteArray script = ".bail on\nattach " + quotedLiteral(QFileInfo(backup).absoluteFilePath()) + " as bk;\nbegin immediate;\n";
    for (const OwnSchema::Table &table : OwnSchema::current().tables) {
        const QByteArray name = TableCopy::quoted(table.name).toUtf8(), columns = columnsOf(table).toUtf8();
        script += "delete from main." + name + ";\ninsert into main." + name + " (" + columns + ") select " + columns
            + " from bk." + name + ";\n";
    }
    script += "commit;\ndetach bk;\n";

    out << "data file:" << Qt::endl;
    std::vector<Times> karvel;
    std::vector<double> anchor;
    for (int run = 1; run <= runs; ++run) {
        karvel.push_back(restoreOnce(db, backup));
        anchor.push_back(runTool("sqlite3", {anchorLive}, script));
        printRun(run, karvel.back(), anchor.back(), "sqlite3");
    }
    printMedians(karvel, anchor, "sqlite3");
}

void benchServer(const QString &work, const QString &address, const QString &backup, int runs)
{
    const QStringList hostAndPort = address.split(':');
    DatabaseConfig config;
    config.kind = "postgresql";
    config.host = hostAndPort.value(0);
    config.port = hostAndPort.value(1).toInt();
    config.user = "postgres";
    config.name = "karvel_restore_bench";
    {
        DatabaseConfig admin = config;
        admin.name = "postgres";
        Database db;
        db.open(admin);
        db.exec("drop database if exists karvel_restore_bench with (force)");
        db.exec("create database karvel_restore_bench encoding 'UTF8' lc_collate 'C' lc_ctype 'C' template template0");
    }
    ServerDatabase::create(config, "8530");

    // The anchor's rows: each table of the backup as a CSV file.
    const QStringList psql = {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-1", "-h", config.host, "-p", QString::number(config.port),
                              "-U", config.user, "-d", config.name};
    QByteArray dump = ".mode csv\n.headers off\n", load;
    for (const OwnSchema::Table &table : OwnSchema::current().tables) {
        const QByteArray name = TableCopy::quoted(table.name).toUtf8(), columns = columnsOf(table).toUtf8();
        const QString csv = work + "/" + table.name + ".csv";
        // Blobs in bytea's hex form, as CSV carries no bytes.
        QStringList read;
        for (const OwnSchema::Column &c : table.columns)
            read << (c.kind == OwnSchema::Column::Blob
                         ? QStringLiteral("case when %1 is null then null else '\\x' || hex(%1) end").arg(TableCopy::quoted(c.name))
                         : TableCopy::quoted(c.name));
        dump += ".output " + dotArgument(csv) + "\nselect " + read.join(',').toUtf8() + " from " + name + ";\n";
        load += "delete from " + name + ";\n\\copy " + name + " (" + columns + ") from " + quotedLiteral(csv) + " csv\n";
    }
    runTool("sqlite3", {"-readonly", backup}, dump);

    Database db;
    db.open(config);
    out << "server " << address << ":" << Qt::endl;
    std::vector<Times> karvel;
    std::vector<double> anchor;
    for (int run = 1; run <= runs; ++run) {
        karvel.push_back(restoreOnce(db, backup));
        anchor.push_back(runTool("psql", psql, load));
        printRun(run, karvel.back(), anchor.back(), "psql \\copy");
    }
    printMedians(karvel, anchor, "psql \\copy");
    db.close();
    DatabaseConfig admin = config;
    admin.name = "postgres";
    Database drop;
    drop.open(admin);
    drop.exec("drop database if exists karvel_restore_bench with (force)");
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"home", "the generated store's program home (its data file is read only)", "DIR"});
    parser.addOption({"runs", "pairs of runs (karvel, anchor), at least 3", "N", "3"});
    parser.addOption({"server", "also restore into this PostgreSQL server (user postgres)", "HOST:PORT"});
    parser.addOption({"work", "folder for the copies (default: a temporary folder)", "FOLDER"});
    parser.process(app);
    if (!parser.isSet("home")) {
        err << "restore_bench --home DIR [--runs N] [--server HOST:PORT] [--work FOLDER]" << Qt::endl;
        return 2;
    }
    const int runs = std::max(3, parser.value("runs").toInt());
    QTemporaryDir temporary;
    const QString work = parser.isSet("work") ? parser.value("work") : temporary.path();
    const QString server = parser.isSet("server") ? parser.value("server") : qEnvironmentVariable("KARVEL_TEST_SERVER");
    try {
        AppSettings::setCurrent(parser.value("home"));
        const DatabaseConfig generated = AppSettings::current().databaseConfig();
        if (generated.isServer())
            throw std::runtime_error("the generated store must be a data file");
        DataFile::makePrivateFolder(work + "/data");
        const QString backup = work + "/store.kvb";
        {
            Database store;
            store.open(generated);
            store.exec("pragma wal_checkpoint(truncate)");  // the file alone holds every row: it is copied as it lies
            QFile::remove(backup);
            Backup::write(store, backup, false);
            out << "store: " << QDir::toNativeSeparators(generated.file) << ", "
                << store.scalar("select count(*) from bgyprkmx").toLongLong() + store.scalar("select count(*) from bgypckmx").toLongLong()
                       + store.scalar("select count(*) from ckthmx").toLongLong()
                << " document lines, backup " << QFileInfo(backup).size() / (1024 * 1024) << " MB" << Qt::endl;
        }
        // The restores' private copies and kept data go to the work folder, not to the store's home.
        AppSettings::setCurrent(work);
        benchDataFile(work, generated.file, backup, runs);
        if (!server.isEmpty())
            benchServer(work, server, backup, runs);
    } catch (const DbError &e) {
        err << "engine error: " << e.message() << Qt::endl;
        return 1;
    } catch (const std::exception &e) {
        err << e.what() << Qt::endl;
        return 1;
    }
    return 0;
}
