// The one connection to the data file (or server) that every module uses, and the transaction guard.
#pragma once
#include "dberror.h"
#include "rowset.h"
#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantMap>
#include <functional>
#include <memory>

class WriterQueue;

struct DatabaseConfig {
    QString kind = "sqlite";  // "sqlite" or "postgresql"
    QString file;             // SQLite: path of the data file
    QString host, name, user, password;
    int port = 5432;
    QString sslmode;          // server: libpq's sslmode (disable, require, verify-full …); empty: libpq's default
    bool readOnly = false;    // SQLite: opened only to read; the file is never written, not even a leftover log
    // SQLite: a file from elsewhere (a backup's private copy). Opened with SQLite's defensive settings:
    // no trigger fires, no view is read, no CHECK constraint runs and no function of its schema is
    // trusted, so nothing stored in the file runs as code.
    bool foreign = false;
    bool isServer() const { return kind == QLatin1String("postgresql"); }
};

class Database {
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens the connection; throws DbError with the engine's text when that fails or when the
    // file is not a database.
    void open(const DatabaseConfig &config);
    void close();
    // Readers stop blocking the writer (SQLite's WAL, kept in the file); writers queue (WriterQueue). Only
    // for a file the start-up checks accepted as ours: an empty, foreign or too-new file is never changed.
    void useWriteAheadLog();
    bool isOpen() const;
    QString kind() const { return m_config.kind; }
    bool isServer() const { return m_config.isServer(); }
    const DatabaseConfig &config() const { return m_config; }

    // Runs one statement with every ":name" placeholder bound from binds; throws DbError.
    // Result rows are read from the returned query, before the next statement runs: on the
    // server the driver reads rows as they come, and another statement on the connection drops
    // the rest of the result without a word (rows() reads them all at once).
    // On the server, a connection known to be broken is opened again first; a query that changes
    // nothing, run outside a transaction, that finds it broken connects again once and runs again;
    // anything else throws ConnectionLost (rolled back) or CommitUnknown (a lone change that may
    // have been stored).
    QSqlQuery exec(const QString &sql, const QVariantMap &binds = {});
    // First column of the first row, or an invalid QVariant when there is no row.
    // Runs an UPDATE or DELETE and returns the number of rows it touched.
    int change(const QString &sql, const QVariantMap &binds = {});
    // Runs an UPDATE or DELETE that must touch a row; throws RecordGone when it touched none.
    void changeRow(const QString &sql, const QVariantMap &binds = {});
    QVariant scalar(const QString &sql, const QVariantMap &binds = {});
    // Every row of a query, held in memory for a grid or a list.
    RowSet rows(const QString &sql, const QVariantMap &binds = {});
    bool hasRow(const QString &sql, const QVariantMap &binds = {});

    // SQLite: every statement from now on stops with WorkLimitCode once deadline has passed, also in
    // the middle of its work; QDeadlineTimer::Forever lifts the limit. A file from elsewhere can then
    // keep the program busy no longer than its work is allowed.
    void setWorkLimit(const QDeadlineTimer &deadline);
    bool workLimitReached() const;
    static inline const QString WorkLimitCode = QStringLiteral("9");  // SQLite's SQLITE_INTERRUPT

    bool hasTable(const QString &table);
    bool hasColumn(const QString &table, const QString &column);

    QSqlDatabase handle() const;

    // Server only: the connection is known to be broken (the server restarted, the network went).
    bool connectionLost() const;
    // SQLite: how many writers of the same file wait for this connection's write transaction.
    int writersWaiting() const;
    // How long this connection has waited, in all, for its write transactions to begin (SQLite: for
    // its turn and the file's lock; the server's locks are waited for inside the statements).
    qint64 beginWaitMs() const { return m_beginWaitMs; }

private:
    friend class Transaction;
    friend class PreparedStatement;
    // Throws the error of a failed statement: ConnectionLost when the server connection broke,
    // else the engine's own DbError. A server transaction it happens in is ended at once.
    [[noreturn]] void raise(const QSqlError &error);
    // After a failed statement the server refuses everything but the end of the transaction, even
    // freeing the statements prepared in it (Qt's driver then warns as each goes out of scope). So
    // the transaction is rolled back at once and doomed; whatever else is sent before its guard ends
    // is refused here without reaching the server.
    void abortServerTransaction(bool connectionGone);
    void refuseIfAborted() const;
    bool lostBy(const QSqlError &error) const;
    // Opens the driver's connection with the settings of m_config; false with the error when the
    // file turns out unreadable. immutable: read the file as it lies, without locks or its index.
    bool openConnection(bool immutable, QSqlError &error);
    void checkWorkLimit() const;
    void reconnectIfLost();
    // Opens the connection again with the same settings; throws a DbError that says the server
    // cannot be reached.
    void reconnect();
    void begin();
    void endTransaction(bool commit);
    QString m_connectionName;
    DatabaseConfig m_config;
    int m_transactionDepth = 0;
    bool m_doomed = false;  // an inner guard ended without commit
    QDeadlineTimer m_workLimit{QDeadlineTimer::Forever};
    bool m_aborted = false;  // server: a statement failed and the transaction was rolled back then
    std::unique_ptr<WriterQueue> m_writers;  // SQLite: the queue of the file's writers
    qint64 m_beginWaitMs = 0;
};

// One statement prepared once and run many times, for loops over a document's lines: preparing a
// short statement costs more than running it. Runs as Database::exec does (every ":name" bound,
// DbError on failure); the query it returns is reused by the next run.
class PreparedStatement {
public:
    PreparedStatement(Database &db, const QString &sql);
    QSqlQuery &exec(const QVariantMap &binds = {});
    int change(const QVariantMap &binds = {}) { return exec(binds).numRowsAffected(); }
    void changeRow(const QVariantMap &binds = {});
    QVariant scalar(const QVariantMap &binds = {});
    bool hasRow(const QVariantMap &binds = {}) { return exec(binds).next(); }

private:
    [[noreturn]] void fail(const QSqlError &error) const;
    Database &m_db;
    QSqlQuery m_query;
    QStringList m_names;
    QString m_direct;  // a statement run unprepared
};

// Runs read at one moment of the data without holding up any writer: a read-only snapshot on a
// server, a read transaction on a data file (the write-ahead log keeps its view while others write).
void readAtOneMoment(Database &db, const std::function<void()> &read);

// Rolls back unless committed. Nested guards join the outer transaction: only the outermost
// one talks to the engine, so a counter can be taken inside the caller's save. An inner guard
// that ends without commit (its statement threw and someone caught it) dooms the whole
// transaction: the outer commit() then rolls back and throws, so no half of a save is stored.
// On SQLite the transaction takes the write lock at once (BEGIN IMMEDIATE): a save that reads
// and then writes waits for another writer instead of failing with "database is locked".
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    void commit();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Database &m_db;
    bool m_outermost;
    bool m_done = false;
};
