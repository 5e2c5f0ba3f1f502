#include "operationlog.h"
#include "database.h"
#include "dataclock.h"
#include "gbk.h"
#include "session.h"
#include <QDateTime>
#include <sodium.h>
#include <stdexcept>

namespace OperationLog {

namespace {
// Widths of the log's columns (GBK bytes), as the schema declares them.
constexpr int OperatorWidth = 4, WorkstationWidth = 64, CommandWidth = 50, ActionWidth = 20, KeyWidth = 100;
// A summary is one line; a longer one is cut here, so that no entry grows without bound.
constexpr int SummaryLimit = 1000;

QString oneLine(QString text, int maxBytes)
{
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    // Through UTF-8 and back: half a character (a cut surrogate pair) becomes what the engine will
    // store and give back, so the hash is taken over the text as it is read again.
    const QString cut = Gbk::truncated(text.trimmed(), maxBytes);
    return QString::fromUtf8(cut.toUtf8());
}

void appendField(QByteArray &bytes, const QByteArray &field)
{
    // Each field as its length in bytes, ':' and the bytes: no text a field holds can move the
    // boundary between two fields.
    bytes += QByteArray::number(field.size());
    bytes += ':';
    bytes += field;
}
}

QString hashOf(const Stored &e)
{
    static const int ready = sodium_init();
    if (ready < 0)
        throw std::runtime_error("libsodium cannot be initialised");
    QByteArray bytes("karvel-log-1");
    bytes.reserve(512);
    appendField(bytes, QByteArray::number(e.seq));
    for (const QString *field : {&e.time, &e.operatorCode, &e.workstation, &e.command, &e.action, &e.key, &e.summary, &e.previous})
        appendField(bytes, field->toUtf8());
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char *>(bytes.constData()), static_cast<unsigned long long>(bytes.size()));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), sizeof digest).toHex());
}

void append(Database &db, const Entry &entry)
{
    if (db.config().readOnly)
        return;
    Stored e;
    e.operatorCode = oneLine(!entry.operatorCode.isEmpty() ? entry.operatorCode : session().loggedIn() ? session().pubczybh : QString(),
                             OperatorWidth);
    e.workstation = oneLine(DataClock::workstation(), WorkstationWidth);
    e.command = oneLine(entry.command, CommandWidth);
    e.action = oneLine(entry.action, ActionWidth);
    e.key = oneLine(entry.key, KeyWidth);
    e.summary = oneLine(entry.summary, SummaryLimit * 2);
    // Taking the next number holds the head row to the commit: appends from every workstation line
    // up here, each chained onto the one before. On a server the time is read once it is held, so
    // the times follow the numbers.
    QSqlQuery q = db.exec(db.isServer() ? QStringLiteral("update czrzt set xh = xh + 1 returning xh, hash, "
                                                         "to_char(clock_timestamp(), 'YYYY-MM-DD HH24:MI:SS')")
                                        : QStringLiteral("update czrzt set xh = xh + 1 returning xh, hash"));
    if (!q.next())
        throw DbError(QStringLiteral("操作日志的记录头缺失，不能记录这项操作。"));
    e.seq = q.value(0).toLongLong();
    e.previous = q.value(1).toString();
    e.time = db.isServer() ? q.value(2).toString() : DataClock::stamp(QDateTime::currentDateTime());
    q.finish();
    e.hash = hashOf(e);
    db.exec(QStringLiteral("insert into czrz (xh, sj, czybh, gzz, ml, dz, gjz, zy, qhash, hash) "
                           "values (:xh, :sj, :czybh, :gzz, :ml, :dz, :gjz, :zy, :qhash, :hash)"),
            {{"xh", e.seq}, {"sj", e.time}, {"czybh", e.operatorCode}, {"gzz", e.workstation}, {"ml", e.command},
             {"dz", e.action}, {"gjz", e.key}, {"zy", e.summary}, {"qhash", e.previous}, {"hash", e.hash}});
    db.changeRow(QStringLiteral("update czrzt set hash = :hash"), {{"hash", e.hash}});
}

void appendAlone(Database &db, const Entry &entry)
{
    if (db.config().readOnly)
        return;
    Transaction tx(db);
    append(db, entry);
    tx.commit();
}

Head head(Database &db)
{
    QSqlQuery q = db.exec(QStringLiteral("select xh, hash from czrzt"));
    Head h;
    if (q.next()) {
        h.seq = q.value(0).toLongLong();
        h.hash = q.value(1).toString();
    }
    return h;
}

QString timeColumn(const Database &db)
{
    return db.isServer() ? QStringLiteral("to_char(sj, 'YYYY-MM-DD HH24:MI:SS') as sj") : QStringLiteral("sj");
}

QString columns(const Database &db)
{
    return QStringLiteral("xh, %1, czybh, gzz, ml, dz, gjz, zy, qhash, hash").arg(timeColumn(db));
}

Stored storedFrom(const QSqlQuery &q)
{
    return {q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
            q.value(4).toString(),   q.value(5).toString(), q.value(6).toString(), q.value(7).toString(),
            q.value(8).toString(),   q.value(9).toString()};
}

QString listedBriefly(const QStringList &codes)
{
    QString text = codes.mid(0, 10).join(QStringLiteral("、"));
    if (codes.size() > 10)
        text += QStringLiteral(" 等");
    return text;
}

QString quantity(double value)
{
    QString text = QString::number(value, 'f', 2);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString amount(double value)
{
    const QString text = QString::number(value, 'f', 2);
    return text == QLatin1String("-0.00") ? QStringLiteral("0.00") : text;
}

namespace {
QString shown(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QStringLiteral("（空）");
    if (value.typeId() == QMetaType::Double)
        return quantity(value.toDouble());
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(Qt::ISODate);
    const QString text = value.toString();
    return text.isEmpty() ? QStringLiteral("（空）") : text;
}
}

QString changes(const QList<Change> &fields)
{
    QStringList parts;
    for (const Change &c : fields) {
        const QString before = shown(c.before), after = shown(c.after);
        if (before != after)
            parts << QStringLiteral("%1：%2 → %3").arg(c.caption, before, after);
    }
    return parts.join(QStringLiteral("；"));
}
}
