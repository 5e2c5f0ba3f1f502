#include "bulkcopy.h"
#include "tablecopy.h"
#include "core/database.h"
#include <QByteArrayView>
#include <QFileInfo>
#include <QLocale>
#include <QSqlDriver>
#include <QUrl>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <cmath>
#include <memory>
#include <optional>

namespace BulkCopy {
namespace {
// The engines' own handles under Qt's drivers (Qt's plugins use the system's libraries, which the
// program links as well).
sqlite3 *sqliteOf(Database &db)
{
    const QVariant h = db.handle().driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0 || !*static_cast<sqlite3 *const *>(h.constData()))
        throw DbError(QStringLiteral("SQLite connection not available"));
    return *static_cast<sqlite3 *const *>(h.constData());
}

PGconn *serverOf(Database &db)
{
    const QVariant h = db.handle().driver()->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0)
        || !*static_cast<PGconn *const *>(h.constData()))
        throw DbError(QStringLiteral("server connection not available"));
    return *static_cast<PGconn *const *>(h.constData());
}

QString columnList(const QStringList &columns)
{
    QStringList names;
    for (const QString &c : columns)
        names << TableCopy::quoted(c);
    return names.join(',');
}

// COPY's text format: a backslash starts an escape, tab and newline end a value and a row.
void appendEscaped(QByteArray &out, const char *text, qsizetype size)
{
    const char *const end = text + size;
    const char *run = text;
    for (const char *p = text; p != end; ++p) {
        const char c = *p;
        if (c != '\\' && c != '\t' && c != '\n' && c != '\r')
            continue;
        out.append(run, p - run);
        out.append('\\');
        out.append(c == '\t' ? 't' : c == '\n' ? 'n' : c == '\r' ? 'r' : '\\');
        run = p + 1;
    }
    out.append(run, end - run);
}

// One stored value in the text a prepared insert through Qt's drivers sends for it: integers in
// decimals, other numbers in the shortest form that reads back as the same double, text as it is
// (bytes that are no UTF-8 replaced as Qt replaces them), blobs as bytea's hex form.
void appendValue(QByteArray &out, sqlite3_stmt *row, int column)
{
    switch (sqlite3_column_type(row, column)) {
    case SQLITE_NULL: out.append("\\N"); return;
    case SQLITE_INTEGER: out.append(QByteArray::number(sqlite3_column_int64(row, column))); return;
    case SQLITE_FLOAT: {
        const double v = sqlite3_column_double(row, column);
        if (std::isinf(v))
            out.append(v > 0 ? "Infinity" : "-Infinity");
        else
            out.append(QByteArray::number(v, 'g', QLocale::FloatingPointShortest));
        return;
    }
    case SQLITE_BLOB: {
        const int size = sqlite3_column_bytes(row, column);
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(row, column));
        out.append("\\\\x");
        out.append(QByteArray::fromRawData(bytes ? bytes : "", size).toHex());
        return;
    }
    default: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(row, column));
        const int size = sqlite3_column_bytes(row, column);
        if (QByteArrayView(text, size).isValidUtf8()) {
            appendEscaped(out, text, size);
        } else {
            const QByteArray fixed = QString::fromUtf8(text, size).toUtf8();
            appendEscaped(out, fixed.constData(), fixed.size());
        }
        return;
    }
    }
}

// The server's words for a failed command, its SQLSTATE as the native code.
DbError serverError(PGconn *connection, const PGresult *result)
{
    const char *primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    QString text = QString::fromUtf8(primary ? primary : PQerrorMessage(connection)).trimmed();
    if (text.isEmpty())
        text = QStringLiteral("database error");
    return DbError(text, QString::fromLatin1(state ? state : ""));
}

struct ResultFree {
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

struct StatementFree {
    void operator()(sqlite3_stmt *s) const { sqlite3_finalize(s); }
};

// Ends a COPY under way: with an error text the server refuses what was sent (and the transaction
// with it). Reads every result; the first failure is thrown.
void endCopy(PGconn *connection, const char *refusal)
{
    const bool sent = PQputCopyEnd(connection, refusal) == 1;
    std::optional<DbError> failure;
    while (Result r{PQgetResult(connection)}) {
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK && !failure)
            failure = serverError(connection, r.get());
    }
    if (!sent && !failure)
        failure = serverError(connection, nullptr);
    if (failure)
        throw *failure;
}

// Ends a COPY that cannot go on: the server drops what it received, and what it says of that is
// no news beside the failure that ended it.
void abandonCopy(PGconn *connection, const char *reason)
{
    try {
        endCopy(connection, reason);
    } catch (const DbError &) {
    }
}
}

AttachedCopy::AttachedCopy(Database &live, const QString &file) : m_live(live)
{
    // Read-only, so nothing of the copy is changed; as a URI, which this SQLite takes in ATTACH.
    const QString uri = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded)
        + QStringLiteral("?mode=ro");
    live.exec(QStringLiteral("attach database :file as %1").arg(Schema), {{"file", uri}});
    // An SQLite that took the URI as a file name would have made an empty, writable file of it.
    if (sqlite3_db_readonly(sqliteOf(live), Schema.toUtf8().constData()) != 1) {
        live.exec(QStringLiteral("detach database %1").arg(Schema));
        throw DbError(QStringLiteral("the backup copy could not be opened read-only"));
    }
}

AttachedCopy::~AttachedCopy()
{
    try {
        m_live.exec(QStringLiteral("detach database %1").arg(Schema));
    } catch (const DbError &) {
        // Detached with the connection at the latest; the copy is removed with the restore.
    }
}

void fromAttached(Database &live, const QString &table, const QStringList &columns)
{
    const QString names = columnList(columns);
    live.exec(QStringLiteral("insert into main.%1 (%2) select %2 from %3.%1").arg(TableCopy::quoted(table), names, AttachedCopy::Schema));
}

void toServer(Database &from, Database &to, const QString &table, const QStringList &columns,
              const std::function<void(qint64)> &rowsSent)
{
    const QString names = columnList(columns);
    queryToServer(from, QStringLiteral("select %1 from %2").arg(names, TableCopy::quoted(table)), {}, to, table, columns, rowsSent);
}

void queryToServer(Database &from, const QString &query, const QStringList &texts, Database &to, const QString &table,
                   const QStringList &columns, const std::function<void(qint64)> &rowsSent)
{
    sqlite3 *source = sqliteOf(from);
    PGconn *server = serverOf(to);
    const QString names = columnList(columns);

    const QByteArray select = query.toUtf8();
    sqlite3_stmt *statement = nullptr;
    const auto sourceError = [&] { return DbError(QString::fromUtf8(sqlite3_errmsg(source)), QString::number(sqlite3_extended_errcode(source))); };
    if (sqlite3_prepare_v2(source, select.constData(), int(select.size()), &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        throw sourceError();
    }
    const std::unique_ptr<sqlite3_stmt, StatementFree> rows(statement);
    for (int i = 0; i < texts.size(); ++i) {
        const QByteArray text = texts[i].toUtf8();
        if (sqlite3_bind_text(statement, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            throw sourceError();
    }

    // Results of statements Qt's driver left unread are discarded by PQexec itself.
    const QByteArray copy = QStringLiteral("copy %1 (%2) from stdin").arg(TableCopy::quoted(table), names).toUtf8();
    if (Result started{PQexec(server, copy.constData())}; PQresultStatus(started.get()) != PGRES_COPY_IN)
        throw serverError(server, started.get());

    constexpr qsizetype Block = 256 * 1024;
    QByteArray buffer;
    buffer.reserve(Block + 64 * 1024);
    const int count = int(columns.size());
    qint64 sent = 0;
    int step;
    while ((step = sqlite3_step(rows.get())) == SQLITE_ROW) {
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                buffer.append('\t');
            appendValue(buffer, rows.get(), i);
        }
        buffer.append('\n');
        if (buffer.size() >= Block) {
            if (PQputCopyData(server, buffer.constData(), int(buffer.size())) != 1) {
                const DbError e = serverError(server, nullptr);
                abandonCopy(server, "sending failed");
                throw e;
            }
            buffer.clear();
        }
        if (++sent % 50000 == 0 && rowsSent)
            rowsSent(sent);
    }
    if (step != SQLITE_DONE) {
        const DbError e(QString::fromUtf8(sqlite3_errmsg(source)), QString::number(sqlite3_extended_errcode(source)));
        abandonCopy(server, "the backup could not be read");
        throw e;
    }
    if (!buffer.isEmpty() && PQputCopyData(server, buffer.constData(), int(buffer.size())) != 1) {
        const DbError e = serverError(server, nullptr);
        abandonCopy(server, "sending failed");
        throw e;
    }
    endCopy(server, nullptr);
}
}
