/*
 * Builds new stores. runScript feeds a bundled SQL script to the database one statement at a time.
 * Schema::create runs the three scripts and inserts the first operator in one transaction.
 * DataFile::createPrivate runs such a fill in a file built under a temporary name with owner-only
 * permissions, and then renames it into place.
 */
#include "schema.h"
#include "database.h"
#include "passwords.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>


namespace Schema {

void runScript(Database &db, const QString &resource)
{
    QFile f(resource);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("missing script %1").arg(resource));
    QString statement;
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    for (const QString &line : lines) {
        // A line is skipped only when it begins with "--". A statement ends at the first line
        // ending in ";", which is chopped before exec. Text after the last such line is never run.
        if (line.trimmed().startsWith(QLatin1String("--")))
            continue;
        statement += line + '\n';
        if (line.trimmed().endsWith(';')) {
            statement = statement.trimmed();
            statement.chop(1);
            db.exec(statement);
            statement.clear();
        }
    }
}

void create(Database &db, const QString &initialPassword)
{
    Transaction tx(db);
    runScript(db, QStringLiteral(":/core/schema.sql"));
    runScript(db, QStringLiteral(":/core/indexes.sql"));
    runScript(db, QStringLiteral(":/core/initialrows.sql"));

    QString columns = "czybh, czyxm, kl, ssdw, tybz";
    QString values = ":czybh, :czyxm, :kl, :ssdw, :tybz";
    // Flags qx1 to qx30 start granted and qx31 to qx36 do not, so qx31 gets '0'.
    for (int i = 1; i <= 36; ++i) {
        columns += QStringLiteral(", qx%1").arg(i);
        values += i <= 30 ? QStringLiteral(", '1'") : QStringLiteral(", '0'");
    }
    db.exec(QStringLiteral("insert into czyb (%1) values (%2)").arg(columns, values),
            {{"czybh", "0001"}, {"czyxm", QStringLiteral("管理员")}, {"kl", Passwords::hash(initialPassword)},
             {"ssdw", "00000000"}, {"tybz", "0"}});
    tx.commit();
}
}

namespace DataFile {

void create(const QString &path, const QString &initialPassword)
{
    createPrivate(path, QStringLiteral("数据文件已存在，不能覆盖："),
                  [&](Database &db) { Schema::create(db, initialPassword); });
}

void makePrivateFolder(const QString &path)
{
    // Missing parents are made first, recursively. The walk stops at a folder that exists, or at
    // the root, whose absolutePath is the folder itself.
    const QString folder = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(folder).isDir())
        return;
    const QString parent = QFileInfo(folder).absolutePath();
    if (parent != folder)
        makePrivateFolder(parent);
    // The data and the report catalogue are the organisation's records: no one else may list them.
    if (!QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        throw DbError(QStringLiteral("无法建立目录：%1").arg(QDir::toNativeSeparators(folder)));
}

void createPrivate(const QString &path, const QString &existsMessage, const std::function<void(Database &)> &fill)
{
    QFileInfo info(path);
    if (info.exists())
        throw DbError(existsMessage + QDir::toNativeSeparators(info.absoluteFilePath()));
    makePrivateFolder(info.absolutePath());
    // Built beside its place and renamed into it when complete: a start interrupted half-way leaves
    // no empty or half-filled file that later starts would refuse.
    const QString building = path + QStringLiteral(".new");
    // Leftovers of an earlier interrupted build are removed so that the NewOnly open below can
    // succeed.
    QFile::remove(building);
    QFile::remove(building + QStringLiteral("-journal"));
    {
        // Create the empty file first so that its mode (and the journal's, which SQLite copies) is 0600.
        QFile f(building);
        if (!f.open(QIODevice::NewOnly | QIODevice::WriteOnly))
            throw DbError(QStringLiteral("无法建立文件：%1").arg(f.errorString()));
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    try {
        {
            // The inner scope closes the database before the rename.
            Database db;
            DatabaseConfig config;
            config.file = building;
            db.open(config);
            fill(db);
        }
        if (!QFile::rename(building, path))  // never over a file that appeared meanwhile
            throw DbError(existsMessage + QDir::toNativeSeparators(info.absoluteFilePath()));
    } catch (...) {
        // Any failure, including a refused rename, removes the half-built file before rethrowing.
        QFile::remove(building);
        throw;
    }
}
}
