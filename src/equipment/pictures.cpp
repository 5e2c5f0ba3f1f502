/*
 * Reads and changes the rows of tpb for one owner code and kind, and every query filters on both
 * through lsh1 and lx, so an id from another owner's pictures finds nothing. Listing and reading
 * only return data. add, replace and remove each open a Transaction, change the row, append an
 * operation-log entry naming the picture and its size, and commit last. replace and remove first
 * call stored to fetch the current name and size for that entry, and stored throws RecordGone when
 * the row is absent.
 */
#include "pictures.h"
#include "core/database.h"
#include "core/operationlog.h"
#include <QSqlQuery>

namespace {
// The picture window, as the operation log names the command.
const QString Command = QStringLiteral("图片信息");

// Maps the kind code to the word the log entry starts with; any kind other than the two known
// codes is logged as plain 图片.
QString ownerText(const QString &kind)
{
    if (kind == QLatin1String("ZCZP"))
        return QStringLiteral("设备图片");
    if (kind == QLatin1String("BGYPZP"))
        return QStringLiteral("物料图片");
    return QStringLiteral("图片");
}

// The size as the log shows it: 2048 gives "2048 字节".
QString sizeText(qint64 bytes)
{
    return QStringLiteral("%1 字节").arg(bytes);
}
}

std::pair<QString, qint64> Pictures::stored(qint64 id)
{
    // coalesce turns a null tp into size 0, and the owner and kind filters make a row of another
    // owner count as gone.
    QSqlQuery q = m_db.exec(QStringLiteral("select tpmc, coalesce(length(tp), 0) from tpb where tpid = :id and lsh1 = :o and lx = :k"),
                            {{"id", id}, {"o", m_owner}, {"k", m_kind}});
    if (!q.next())
        throw RecordGone();
    return {q.value(0).toString(), q.value(1).toLongLong()};
}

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
    // The log entry is appended inside the same transaction, so commit comes after both; an
    // exception from either leaves commit unreached.
    Transaction tx(m_db);
    // returning tpid gives the new row's id from the insert itself; ownerSerial goes to lsh and is
    // 0 unless the caller passes one.
    const qint64 id =
        m_db.scalar(QStringLiteral("insert into tpb (lsh, lsh1, tpmc, tp, lx) values (:s, :o, :n, :tp, :k) returning tpid"),
                    {{"s", ownerSerial}, {"o", m_owner}, {"n", name}, {"tp", bytes}, {"k", m_kind}})
            .toLongLong();
    OperationLog::append(m_db, {Command, QStringLiteral("新增"), m_owner,
                                QStringLiteral("%1：%2；%3").arg(ownerText(m_kind), name, sizeText(bytes.size()))});
    tx.commit();
    return id;
}

void Pictures::replace(qint64 id, const QByteArray &bytes)
{
    Transaction tx(m_db);
    // Read before the update so the log can put the old size beside the new, as in "2048 字节 → 4096
    // 字节"; a missing row throws here, before anything is changed.
    const auto [name, before] = stored(id);
    m_db.changeRow(QStringLiteral("update tpb set tp = :tp where tpid = :id and lsh1 = :o and lx = :k"),
                   {{"tp", bytes}, {"id", id}, {"o", m_owner}, {"k", m_kind}});
    OperationLog::append(m_db, {Command, QStringLiteral("修改"), m_owner,
                                QStringLiteral("%1：%2；%3 → %4").arg(ownerText(m_kind), name, sizeText(before), sizeText(bytes.size()))});
    tx.commit();
}

void Pictures::remove(qint64 id)
{
    Transaction tx(m_db);
    // Name and size must be read before the delete, since the row is gone afterwards.
    const auto [name, size] = stored(id);
    m_db.changeRow(QStringLiteral("delete from tpb where tpid = :id and lsh1 = :o and lx = :k"),
                   {{"id", id}, {"o", m_owner}, {"k", m_kind}});
    OperationLog::append(m_db, {Command, QStringLiteral("删除"), m_owner,
                                QStringLiteral("%1：%2；%3").arg(ownerText(m_kind), name, sizeText(size))});
    tx.commit();
}
