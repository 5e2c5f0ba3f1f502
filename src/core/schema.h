// Creates the tables, indexes and first rows of a new data file.
#pragma once
#include <QString>
#include <functional>

class Database;
struct DatabaseConfig;

namespace Schema {
constexpr int currentVersion = 12;
// Files up to this version keep operator passwords as plain text; the step after it hashes them.
constexpr int lastPlainPasswordVersion = 4;
// Runs one of the bundled SQL scripts (":/core/schema.sql" and its siblings), statement by statement.
void runScript(Database &db, const QString &resource);
// Tables, indexes and initial rows in one transaction; the first operator gets initialPassword hashed.
void create(Database &db, const QString &initialPassword);
// The statement as db's engine takes it. The scripts are written for SQLite; on the server a blob
// is a bytea, and an integer primary key numbers itself as SQLite's row number does.
QString forEngine(const Database &db, const QString &statement);
}

namespace ServerDatabase {
// Creates tables, indexes and first rows in the server database that config names, which must be
// empty and made with the C locale and UTF8: one that has tables already, or another locale or
// encoding, is refused with a DbError (for the latter with the createdb line that makes a right
// one) and left alone.
void create(const DatabaseConfig &config, const QString &initialPassword);
}

namespace DataFile {
// Makes a new data file (mode 0600, its folder 0700) at path with the full schema. Throws DbError, and refuses a path
// that already exists.
void create(const QString &path, const QString &initialPassword);
// Makes the folder and any missing parents with mode 0700 (parents that exist keep their mode).
// Throws DbError naming the folder that could not be made.
void makePrivateFolder(const QString &path);
// Makes a new SQLite file (mode 0600) and lets fill create its content; the file is removed again
// when fill throws. Refuses an existing path with existsMessage + the path.
void createPrivate(const QString &path, const QString &existsMessage, const std::function<void(Database &)> &fill);
}
