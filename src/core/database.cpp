#include "database.h"
#include <QAtomicInt>
#include <utility>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlDriver>
#include <QSqlRecord>
#include <libpq-fe.h>

namespace {
QAtomicInt connectionCounter;
// How often a write transaction asks for SQLite's lock, each time waiting up to the busy time-out
// (5 s), before the save reports the file as locked.
constexpr int BusyAttempts = 12;

DbError errorOf(const QSqlError &e)
{
    QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    text.replace('\t', ' ');  // libpq indents its hints with tabs, which a message box shows as wide gaps
    if (text.trimmed().isEmpty())
        text = QStringLiteral("database error");
    return DbError(text, e.nativeErrorCode());
}

// Placeholders outside quoted text, so an unbound one is an error and not a silent NULL.
QStringList placeholders(const QString &sql)
{
    QStringList names;
    bool inQuote = false;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == '\'') {
            inQuote = !inQuote;
        } else if (!inQuote && c == ':' && i + 1 < sql.size() && (sql[i + 1].isLetter() || sql[i + 1] == '_')
                   && (i == 0 || sql[i - 1] != ':')) {
            qsizetype j = i + 1;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == '_'))
                ++j;
            names << sql.mid(i + 1, j - i - 1);
            i = j - 1;
        }
    }
    return names;
}
}

Database::Database()
    : m_connectionName(QStringLiteral("karvel-%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
}

Database::~Database()
{
    close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void Database::open(const DatabaseConfig &config)
{
    close();
    m_config = config;
    const bool sqlite = !config.isServer();
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
        ? QSqlDatabase::database(m_connectionName, false)
        : QSqlDatabase::addDatabase(sqlite ? "QSQLITE" : "QPSQL", m_connectionName);
    if (sqlite) {
        db.setDatabaseName(config.file);
        // Several program instances may use the file: wait for a writer instead of failing at once.
        db.setConnectOptions(config.readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000")
                                             : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    } else {
        db.setHostName(config.host);
        db.setPort(config.port);
        db.setDatabaseName(config.name);
        db.setUserName(config.user);
        db.setPassword(config.password);
        // A dead server is reported within seconds instead of the system's TCP time-out.
        QString options = QStringLiteral("connect_timeout=5;application_name=karvel");
        if (!config.sslmode.isEmpty())
            options += QStringLiteral(";sslmode=") + config.sslmode;
        db.setConnectOptions(options);
        // Numeric columns come back as doubles, as SQLite gives them: the high-precision policy
        // would hand them over as text, and every reader would have to convert.
        db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    }
    if (!db.open())
        throw errorOf(db.lastError());
    // SQLite opens any file lazily; reading the catalogue proves it is a database.
    QSqlQuery probe(db);
    if (!probe.exec(sqlite ? "select count(*) from sqlite_master" : "select 1")) {
        DbError e = errorOf(probe.lastError());
        probe = QSqlQuery();
        db.close();
        throw e;
    }
    // A committed document survives a power cut.
    if (sqlite && !config.readOnly)
        probe.exec(QStringLiteral("pragma synchronous = full"));
    if (sqlite && config.readOnly)
        probe.exec(QStringLiteral("pragma query_only = 1"));
}

void Database::useWriteAheadLog()
{
    if (!isServer())
        exec(QStringLiteral("pragma journal_mode = wal"));
}

void Database::close()
{
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen())
            db.close();
    }
    m_transactionDepth = 0;
    m_aborted = false;
}

bool Database::isOpen() const
{
    return QSqlDatabase::contains(m_connectionName) && QSqlDatabase::database(m_connectionName, false).isOpen();
}

QSqlDatabase Database::handle() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool Database::connectionLost() const
{
    if (!isServer() || !QSqlDatabase::contains(m_connectionName))
        return false;
    const QSqlDatabase db = handle();
    if (!db.isOpen())  // the driver closes a connection it found broken
        return true;
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return false;
    PGconn *connection = *static_cast<PGconn *const *>(h.constData());
    return !connection || PQstatus(connection) == CONNECTION_BAD;
}

bool Database::lostBy(const QSqlError &error) const
{
    if (!isServer())
        return false;
    // Connection exceptions, and the server shutting down or starting (it ends the connection
    // right after saying so, before libpq has seen the socket close).
    const QString code = error.nativeErrorCode();
    return code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") || code == QLatin1String("57P02")
        || code == QLatin1String("57P03") || connectionLost();
}

namespace {
QString abandonedText()
{
    return QStringLiteral("操作中有一步失败，全部更改已撤销。");
}
}

void Database::raise(const QSqlError &error)
{
    const DbError e = errorOf(error);
    const bool lost = lostBy(error);
    abortServerTransaction(lost);
    if (lost)
        throw ConnectionLost(e.message());
    throw e;
}

void Database::abortServerTransaction(bool connectionGone)
{
    if (!isServer() || m_transactionDepth == 0 || m_aborted)
        return;
    m_aborted = true;
    m_doomed = true;
    if (!connectionGone && handle().isOpen())
        handle().rollback();
}

void Database::refuseIfAborted() const
{
    if (m_aborted)
        throw DbError(abandonedText());
}

void Database::reconnect()
{
    const DatabaseConfig config = m_config;
    try {
        open(config);
    } catch (const DbError &e) {
        throw DbError(QStringLiteral("无法连接数据库服务器，请检查网络及服务器。\n") + e.message(), QStringLiteral("08001"));
    }
}

namespace {
// A query that changes nothing, so running it a second time is harmless. Judged from its text:
// a select, without the few functions that change something on the server.
bool changesNothing(const QString &sql)
{
    const QString s = sql.trimmed().toLower();
    return s.startsWith(QLatin1String("select")) && !s.contains(QLatin1String("setval"))
        && !s.contains(QLatin1String("nextval")) && !s.contains(QLatin1String("advisory"));
}
}

void Database::reconnectIfLost()
{
    // Known broken before anything is sent (the driver closed it after an earlier failure):
    // connecting first loses nothing, since nothing of this statement reached the server.
    if (m_transactionDepth == 0 && connectionLost())
        reconnect();
}

QSqlQuery Database::exec(const QString &sql, const QVariantMap &binds)
{
    reconnectIfLost();
    try {
        return PreparedStatement(*this, sql).exec(binds);
    } catch (const ConnectionLost &lost) {
        if (m_transactionDepth > 0)
            throw;
        // A change on its own commits as it runs: it may have reached the server before the
        // connection broke, so it is never sent twice.
        if (!changesNothing(sql))
            throw CommitUnknown(lost.message());
        reconnect();
        return PreparedStatement(*this, sql).exec(binds);
    }
}

PreparedStatement::PreparedStatement(Database &db, const QString &sql) : m_db(db), m_query(db.handle()), m_names(placeholders(sql))
{
    db.refuseIfAborted();
    m_query.setForwardOnly(true);
    // The server prepares only queries and data changes (no DDL, no locks, no transaction
    // control), and a one-off statement prepared there costs two more round trips: a statement
    // without values goes as it is.
    if (db.isServer() && m_names.isEmpty()) {
        m_direct = sql;
        return;
    }
    if (!m_query.prepare(sql))
        fail(m_query.lastError());
}

void PreparedStatement::fail(const QSqlError &error) const
{
    m_db.raise(error);
}

QSqlQuery &PreparedStatement::exec(const QVariantMap &binds)
{
    m_db.refuseIfAborted();
    if (!m_direct.isEmpty()) {
        if (!m_query.exec(m_direct))
            fail(m_query.lastError());
        return m_query;
    }
    for (const QString &name : std::as_const(m_names)) {
        auto it = binds.find(name);
        if (it == binds.end())
            throw DbError(QStringLiteral("parameter :%1 has no value").arg(name));
        m_query.bindValue(':' + name, it.value());
    }
    if (!m_query.exec())
        fail(m_query.lastError());
    return m_query;
}

void PreparedStatement::changeRow(const QVariantMap &binds)
{
    if (change(binds) < 1)
        throw RecordGone();
}

QVariant PreparedStatement::scalar(const QVariantMap &binds)
{
    QSqlQuery &q = exec(binds);
    return q.next() ? q.value(0) : QVariant();
}

int Database::change(const QString &sql, const QVariantMap &binds)
{
    return exec(sql, binds).numRowsAffected();
}

void Database::changeRow(const QString &sql, const QVariantMap &binds)
{
    if (change(sql, binds) < 1)
        throw RecordGone();
}

RowSet Database::rows(const QString &sql, const QVariantMap &binds)
{
    QSqlQuery q = exec(sql, binds);
    return RowSet::fromQuery(q);
}

QVariant Database::scalar(const QString &sql, const QVariantMap &binds)
{
    QSqlQuery q = exec(sql, binds);
    return q.next() ? q.value(0) : QVariant();
}

bool Database::hasRow(const QString &sql, const QVariantMap &binds)
{
    QSqlQuery q = exec(sql, binds);
    return q.next();
}

bool Database::hasTable(const QString &table)
{
    return handle().tables().contains(table, Qt::CaseInsensitive);
}

bool Database::hasColumn(const QString &table, const QString &column)
{
    return handle().record(table).indexOf(column) >= 0;
}

void Database::begin()
{
    if (isServer()) {
        reconnectIfLost();
        if (!handle().transaction()) {
            // The connection found broken by the first statement of an action: nothing of this
            // transaction was sent yet, so connecting again and starting over is safe.
            if (!lostBy(handle().lastError()))
                raise(handle().lastError());
            reconnect();
            if (!handle().transaction())
                raise(handle().lastError());
        }
    } else {
        // Each try waits out the busy time-out; while other connections commit one after another,
        // SQLite's waiting does not queue, so one try may lose every time. Nothing is written before
        // the lock is held, so trying again is safe: a save waits its turn instead of failing.
        for (int attempt = 1;; ++attempt) {
            try {
                exec(QStringLiteral("begin immediate"));
                break;
            } catch (const DbError &e) {
                if (e.nativeCode().toInt() % 256 != 5 /* SQLITE_BUSY */ || attempt == BusyAttempts)
                    throw;
            }
        }
    }
    m_doomed = false;
    m_aborted = false;
}

void Database::endTransaction(bool commit)
{
    if (isServer()) {
        // Rolled back already when its statement failed (or with the connection that broke).
        if (std::exchange(m_aborted, false)) {
            if (commit)
                throw DbError(abandonedText());
            return;
        }
        if (commit && !handle().commit()) {
            const QSqlError e = handle().lastError();
            if (lostBy(e))
                throw CommitUnknown(errorOf(e).message());
            handle().rollback();
            throw errorOf(e);
        }
        // A connection the driver closed as broken has nothing left to roll back: the server
        // ended the transaction with it.
        if (!commit && handle().isOpen())
            handle().rollback();
        return;
    }
    if (commit) {
        try {
            exec(QStringLiteral("commit"));
        } catch (const DbError &) {
            QSqlQuery(handle()).exec(QStringLiteral("rollback"));
            throw;
        }
    } else {
        QSqlQuery(handle()).exec(QStringLiteral("rollback"));
    }
}

Transaction::Transaction(Database &db)
    : m_db(db), m_outermost(db.m_transactionDepth == 0)
{
    if (m_outermost)
        m_db.begin();
    ++m_db.m_transactionDepth;
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    --m_db.m_transactionDepth;
    if (m_outermost)
        m_db.endTransaction(false);
    else
        m_db.m_doomed = true;
}

void Transaction::commit()
{
    if (m_done)
        return;
    m_done = true;
    --m_db.m_transactionDepth;
    if (!m_outermost)
        return;
    if (m_db.m_doomed) {
        m_db.endTransaction(false);
        throw DbError(abandonedText());
    }
    m_db.endTransaction(true);
}
