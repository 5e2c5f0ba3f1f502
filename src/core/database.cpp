#include "database.h"
#include "writerqueue.h"
#include <QAtomicInt>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <utility>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {
QAtomicInt connectionCounter;
// How long a write transaction waits for its turn and SQLite's lock, in busy time-outs (5 s each),
// before the save reports the file as locked.
constexpr int BusyAttempts = 12;
constexpr int BusyTimeout = 5000;  // ms

DbError errorOf(const QSqlError &e)
{
    QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    text.replace('\t', ' ');  // libpq indents its hints with tabs, which a message box shows as wide gaps
    if (text.trimmed().isEmpty())
        text = QStringLiteral("database error");
    return DbError(text, e.nativeErrorCode());
}

// Whether SQLite could not make the shared-memory index that reading a WAL file needs: the file is
// in WAL mode, has no index beside it yet, and its folder takes no new file (made read-only by its
// owner, who is taken at their word even by the superuser) or its disk has no room left.
bool indexCannotBeMade(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = f.read(100);
    const bool wal = header.size() == 100 && header.startsWith("SQLite format 3") && header[18] == 2;
    if (!wal || QFileInfo::exists(file + QStringLiteral("-shm")))
        return false;
    const QFileInfo folder(QFileInfo(file).absolutePath());
    const bool folderTakesFiles =
        folder.isWritable() && (folder.ownerId() != ::geteuid() || folder.permission(QFileDevice::WriteOwner));
    struct statvfs disk;
    const bool room = ::statvfs(QFile::encodeName(folder.absoluteFilePath()).constData(), &disk) != 0
        || quint64(disk.f_bavail) * disk.f_frsize >= 256 * 1024;
    return !folderTakesFiles || !room;
}

// The engine's own handle of a Qt SQLite connection (Qt's plugin uses the system's SQLite library).
sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(h.constData());
}

namespace ForeignFile {
// Before the first statement reads the file's schema.
void protect(QSqlDatabase &db)
{
    sqlite3 *h = sqliteHandle(db);
    if (!h)
        return;
    sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    QSqlQuery q(db);
    q.exec(QStringLiteral("pragma trusted_schema = off"));
    q.exec(QStringLiteral("pragma ignore_check_constraints = on"));
    q.exec(QStringLiteral("pragma cell_size_check = on"));
}

int stopAtDeadline(void *deadline)
{
    return static_cast<const QDeadlineTimer *>(deadline)->hasExpired() ? 1 : 0;
}

void limitWork(const QSqlDatabase &db, const QDeadlineTimer *deadline)
{
    if (sqlite3 *h = sqliteHandle(db))
        sqlite3_progress_handler(h, deadline ? 10000 : 0, deadline ? stopAtDeadline : nullptr,
                                 const_cast<QDeadlineTimer *>(deadline));
}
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
    // A limit set before open() holds from its first statement on: a file from elsewhere may make
    // even the probe below read for long.
    const bool sqlite = !config.isServer();
    // A file in WAL mode is read through its shared-memory index, which SQLite makes beside it: in a
    // folder that takes no new file, or on a full disk, it cannot (and a failed try leaves an empty
    // log behind). With no log beside the file that holds anything, neither a write-ahead log nor
    // the journal of a write under way or broken off, every page is in the file itself and no one
    // can be writing to it there, so it is read as it lies.
    const bool logsHoldNothing = sqlite && config.readOnly && QFileInfo(config.file).isFile()
        && QFileInfo(config.file + QStringLiteral("-wal")).size() == 0
        && !QFileInfo::exists(config.file + QStringLiteral("-journal"));
    const bool asItLies = logsHoldNothing && indexCannotBeMade(config.file);
    QSqlError error;
    if (!openConnection(asItLies, error)) {
        QSqlError again;
        if (asItLies || !logsHoldNothing || !openConnection(true, again))
            throw errorOf(error);
    }
    QSqlQuery settings(handle());
    // A committed document survives a power cut.
    if (sqlite && !config.readOnly)
        settings.exec(QStringLiteral("pragma synchronous = full"));
    if (sqlite && config.readOnly)
        settings.exec(QStringLiteral("pragma query_only = 1"));
    // The store's writers queue for it (its queue made by useWriteAheadLog()); a file of the
    // program's own making (a backup being written) or from elsewhere has one writer, the program.
    if (sqlite && !config.readOnly && !config.foreign)
        m_writers = WriterQueue::join(config.file);
}

bool Database::openConnection(bool immutable, QSqlError &error)
{
    const DatabaseConfig &config = m_config;
    const bool sqlite = !config.isServer();
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
        ? QSqlDatabase::database(m_connectionName, false)
        : QSqlDatabase::addDatabase(sqlite ? "QSQLITE" : "QPSQL", m_connectionName);
    if (sqlite) {
        // Several program instances may use the file: wait for a writer instead of failing at once.
        QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeout);
        if (config.readOnly)
            options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        if (immutable) {
            options += QStringLiteral(";QSQLITE_OPEN_URI");
            db.setDatabaseName(QUrl::fromLocalFile(QFileInfo(config.file).absoluteFilePath()).toString(QUrl::FullyEncoded)
                               + QStringLiteral("?immutable=1"));
        } else {
            db.setDatabaseName(config.file);
        }
        db.setConnectOptions(options);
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
    if (!db.open()) {
        error = db.lastError();
        return false;
    }
    if (sqlite && config.foreign)
        ForeignFile::protect(db);
    if (sqlite && !m_workLimit.isForever())
        ForeignFile::limitWork(db, &m_workLimit);
    // SQLite opens any file lazily; reading the catalogue proves it is a database.
    QSqlQuery probe(db);
    if (!probe.exec(sqlite ? "select count(*) from sqlite_master" : "select 1")) {
        error = probe.lastError();
        probe = QSqlQuery();
        db.close();
        return false;
    }
    return true;
}

void Database::setWorkLimit(const QDeadlineTimer &deadline)
{
    m_workLimit = deadline;
    if (!isServer())
        ForeignFile::limitWork(handle(), deadline.isForever() ? nullptr : &m_workLimit);
}

bool Database::workLimitReached() const
{
    return m_workLimit.hasExpired();
}

void Database::checkWorkLimit() const
{
    // Between statements too: a loop of short statements never reaches the engine's own check.
    if (m_workLimit.hasExpired())
        throw DbError(QStringLiteral("interrupted"), WorkLimitCode);
}

void Database::useWriteAheadLog()
{
    if (isServer())
        return;
    exec(QStringLiteral("pragma journal_mode = wal"));
    if (!m_writers && !m_config.readOnly && !m_config.foreign)
        m_writers = WriterQueue::make(m_config.file);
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
    m_writers.reset();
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
    m_db.checkWorkLimit();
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
        // The program's writers take their turns in the queue first; SQLite's lock then waits only
        // for whoever writes without it (another tool), or for a writer ahead that never ends.
        // One budget for the whole wait: the turn in the queue, then SQLite's lock.
        QElapsedTimer waited;
        waited.start();
        const qint64 budget = qint64(BusyAttempts) * BusyTimeout;
        const auto countWait = qScopeGuard([&] { m_beginWaitMs += waited.elapsed(); });
        if (m_writers)
            m_writers->enter(std::chrono::milliseconds(budget));
        auto leaveQueue = qScopeGuard([this] {
            if (m_writers)
                m_writers->leave();
        });
        // Each try waits out the busy time-out; SQLite's waiting does not queue, so one try may lose
        // every time. Nothing is written before the lock is held, so trying again is safe.
        for (;;) {
            try {
                exec(QStringLiteral("begin immediate"));
                break;
            } catch (const DbError &e) {
                const bool busy = e.nativeCode().toInt() % 256 == 5;  // SQLITE_BUSY
                if (!busy)
                    throw;
                if (waited.elapsed() >= budget)
                    throw DbError(QStringLiteral("数据文件正被其他工作站或程序占用，已等待 %1 秒，请稍后再试").arg(budget / 1000),
                                  e.nativeCode());
            }
        }
        leaveQueue.dismiss();  // held until the transaction ends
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
    const auto leaveQueue = qScopeGuard([this] {
        if (m_writers)
            m_writers->leave();
    });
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

int Database::writersWaiting() const
{
    return m_writers ? m_writers->waitingBehind() : 0;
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

void readAtOneMoment(Database &db, const std::function<void()> &read)
{
    if (db.isServer()) {
        Transaction tx(db);
        db.exec(QStringLiteral("set transaction isolation level repeatable read, read only"));
        read();
        try {
            tx.commit();
        } catch (const CommitUnknown &) {
            // Everything was read; a read-only transaction has nothing to store.
        }
        return;
    }
    QSqlDatabase handle = db.handle();
    if (!handle.transaction())
        throw DbError(handle.lastError().text());
    const auto end = qScopeGuard([&] { handle.rollback(); });
    read();
}
