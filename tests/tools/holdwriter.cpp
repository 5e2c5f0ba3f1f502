// Holds a write transaction on a store until it is killed: a writer that dies in the middle of
// its save. Usage: holdwriter sqlite FILE | holdwriter postgresql HOST PORT DATABASE USER
// Prints "held" once the transaction holds the write lock (and has written a row of its own).
#include "core/database.h"
#include <QCoreApplication>
#include <QTextStream>
#include <QThread>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    DatabaseConfig config;
    config.kind = args.value(0);
    if (config.isServer()) {
        config.host = args.value(1);
        config.port = args.value(2).toInt();
        config.name = args.value(3);
        config.user = args.value(4);
    } else {
        config.file = args.value(1);
    }
    try {
        Database db;
        db.open(config);
        Transaction tx(db);
        db.exec(QStringLiteral("insert into sybmb (sybmbh, sybmmc) values ('HOLD', 'killed writer')"));
        if (db.isServer())
            db.exec(QStringLiteral("lock table sybmb in exclusive mode"));
        std::fputs("held\n", stdout);
        std::fflush(stdout);
        QThread::sleep(600);
    } catch (const DbError &e) {
        QTextStream(stderr) << e.message() << '\n';
        return 1;
    }
    return 0;
}
