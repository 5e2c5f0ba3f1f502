#include "issuednumbers.h"
#include "database.h"
#include <QMap>

int IssuedNumbers::sequenceOf(const QString &number)
{
    const QString tail = number.trimmed().right(3);
    bool ok = false;
    const int n = tail.toInt(&ok);
    return ok && tail.size() == 3 && tail[0].isDigit() ? n : -1;
}

int IssuedNumbers::issue(const DocumentTable &t, const QDate &date)
{
    // The row of the date is made for its first number; an existing one is "updated" to what it
    // holds, which on a server locks it until the transaction ends (a select would not wait for a
    // save at another workstation that has just raised it).
    const QVariant issued = m_db.scalar(QStringLiteral("insert into djbhb (djlx, rq, zdlsh) values (:k, :d, -1) "
                                                       "on conflict (djlx, rq) do update set zdlsh = djbhb.zdlsh "
                                                       "returning zdlsh"),
                                        {{"k", QString(t.letter)}, {"d", date}});
    int largest = issued.toInt();
    // A date holds at most a thousand documents of a kind: reading their numbers and taking the
    // largest sequence here needs no engine-specific text functions.
    QSqlQuery q = m_db.exec(QStringLiteral("select %1 from %2 where %3 = :d").arg(t.numberColumn, t.table, t.dateColumn),
                            {{"d", date}});
    while (q.next())
        largest = std::max(largest, sequenceOf(q.value(0).toString()));
    if (largest >= Largest)
        return -1;
    m_db.changeRow(QStringLiteral("update djbhb set zdlsh = :s where djlx = :k and rq = :d"),
                   {{"s", largest + 1}, {"k", QString(t.letter)}, {"d", date}});
    return largest + 1;
}

int IssuedNumbers::highest(QChar kind, const QDate &date)
{
    const QVariant v = m_db.scalar(QStringLiteral("select zdlsh from djbhb where djlx = :k and rq = :d"),
                                   {{"k", QString(kind)}, {"d", date}});
    return v.isValid() && !v.isNull() ? v.toInt() : -1;
}

void IssuedNumbers::raise(const QString &kind, const QDate &date, int sequence)
{
    // A record that holds no number (a backup is outside input) is raised too: compared as it
    // stands, NULL or a text would never be found lower.
    m_db.exec(QStringLiteral("insert into djbhb (djlx, rq, zdlsh) values (:k, :d, :s) "
                             "on conflict (djlx, rq) do update set zdlsh = excluded.zdlsh "
                             "where excluded.zdlsh > coalesce(cast(djbhb.zdlsh as integer), -1)"),
              {{"k", kind}, {"d", date}, {"s", sequence}});
}

void IssuedNumbers::seedFromDocuments(const DocumentTable &t)
{
    QMap<QDate, int> largest;
    {
        // Read whole before anything is written: on a server another statement would cut it short.
        QSqlQuery q = m_db.exec(QStringLiteral("select %1, %2 from %3").arg(t.dateColumn, t.numberColumn, t.table));
        while (q.next()) {
            const QDate date = q.value(0).toDate();
            const int sequence = sequenceOf(q.value(1).toString());
            if (date.isValid() && sequence >= 0)
                largest[date] = std::max(largest.value(date, -1), sequence);
        }
    }
    for (auto it = largest.cbegin(); it != largest.cend(); ++it)
        raise(QString(t.letter), it.key(), it.value());
}

RowSet IssuedNumbers::recorded(Database &db)
{
    return db.rows(QStringLiteral("select djlx, rq, zdlsh from djbhb"));
}

void IssuedNumbers::keepHigher(const RowSet &recorded, Database &into)
{
    Transaction tx(into);
    IssuedNumbers numbers(into);
    for (int r = 0; r < recorded.rowCount(); ++r) {
        const QDate date = recorded.value(r, QStringLiteral("rq")).toDate();
        if (date.isValid())
            numbers.raise(recorded.text(r, QStringLiteral("djlx")).trimmed(), date, recorded.value(r, QStringLiteral("zdlsh")).toInt());
    }
    tx.commit();
}
