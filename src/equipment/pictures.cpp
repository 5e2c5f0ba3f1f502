#include "pictures.h"
#include "core/database.h"
#include <QSqlQuery>

RowSet Pictures::list()
{
    QSqlQuery q = m_db.exec(QStringLiteral("select tpid as id, tpmc, coalesce(length(tp), 0) as bytes from tpb "
                                           "where lsh1 = :o and lx = :k order by tpid"),
                            {{"o", m_owner}, {"k", m_kind}});
    return RowSet::fromQuery(q);
}

QByteArray Pictures::bytes(qint64 id)
{
    QSqlQuery q = m_db.exec(QStringLiteral("select tp from tpb where tpid = :id and lsh1 = :o and lx = :k"),
                            {{"id", id}, {"o", m_owner}, {"k", m_kind}});
    if (!q.next())
        throw RecordGone();
    return q.value(0).toByteArray();
}

qint64 Pictures::add(const QString &name, const QByteArray &bytes, int ownerSerial)
{
    return m_db.scalar(QStringLiteral("insert into tpb (lsh, lsh1, tpmc, tp, lx) values (:s, :o, :n, :tp, :k) returning tpid"),
                       {{"s", ownerSerial}, {"o", m_owner}, {"n", name}, {"tp", bytes}, {"k", m_kind}})
        .toLongLong();
}

void Pictures::replace(qint64 id, const QByteArray &bytes)
{
    m_db.changeRow(QStringLiteral("update tpb set tp = :tp where tpid = :id and lsh1 = :o and lx = :k"),
                   {{"tp", bytes}, {"id", id}, {"o", m_owner}, {"k", m_kind}});
}

void Pictures::remove(qint64 id)
{
    m_db.changeRow(QStringLiteral("delete from tpb where tpid = :id and lsh1 = :o and lx = :k"),
                   {{"id", id}, {"o", m_owner}, {"k", m_kind}});
}
