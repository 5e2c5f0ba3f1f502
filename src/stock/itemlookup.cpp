/*
 * Looks items up in bgypb and reads what the stock windows show beside them. find runs up to five
 * single-value searches in a fixed order, each yielding one item code, and hands the first code
 * found to byCode, which loads the item with its unit name. Every item query carries the Valid
 * condition, so an item whose zt is '9' is never returned. The other lookups each run one query on
 * the documents or the stock table and give nothing when no row or a null value comes back;
 * lastIssueMessage only formats a result.
 */
#include "itemlookup.h"
#include "core/codematch.h"
#include "core/database.h"
#include "core/decimals.h"

namespace {
// A null zt counts as valid: in SQL, "zt <> '9'" alone is not true for null, so the is-null test
// is needed.
const QString Valid = QStringLiteral("(bgypb.zt <> '9' or bgypb.zt is null)");
}

std::optional<FoundItem> ItemLookup::byCode(const QString &code)
{
    // The inner join means an item whose unit code has no row in bgjldwb is not found at all.
    QSqlQuery q = m_db.exec(QStringLiteral("select bgypb.bgypbh, bgypb.bgypmc, bgypb.bgypgg, bgjldwb.jldwmc, bgypb.dj "
                                           "from bgypb join bgjldwb on bgjldwb.jldwbh = bgypb.jldwbh "
                                           "where bgypb.bgypbh = :c and ") + Valid,
                            {{"c", code}});
    if (!q.next())
        return std::nullopt;
    // Values are read by position: code, name, spec, unit name, then reference price, matching the
    // select list.
    return FoundItem{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                     q.value(4).toDouble()};
}

std::optional<FoundItem> ItemLookup::find(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // A code, a scanned bar code or a typed mnemonic stands for the item's code, in any letter
    // case. A code or bar code as typed comes first: a scanner reads the bar code exactly, and
    // must not land on another item whose code differs from it only in case. Several items
    // matching give the first by code, so the same input always finds the same item.
    struct Search {
        QString column, value;
        bool anyCase;
    };
    const QList<Search> searches = {{QStringLiteral("bgypbh"), text, false},
                                    {QStringLiteral("txm"), text, false},
                                    {QStringLiteral("bgypbh"), text, true},
                                    {QStringLiteral("txm"), text, true},
                                    {QStringLiteral("zjm"), text.toUpper(), true}};
    for (const Search &s : searches) {
        // Only the any-case searches use CodeMatch; the exact ones compare the column with the
        // bound value directly.
        const QString match = s.anyCase ? CodeMatch::sqlSame(s.column, QStringLiteral("v")) : s.column + QStringLiteral(" = :v");
        // Rows are ordered by CodeMatch's exact-first expression, then by code, so ties always
        // resolve to the lowest code.
        const QVariant code = m_db.scalar(QStringLiteral("select bgypbh from bgypb where %1 and %2 order by %3, bgypbh")
                                              .arg(match, Valid, CodeMatch::sqlExactFirst(s.column, QStringLiteral("v"))),
                                          {{"v", s.value}});
        // A code found here that byCode then misses, such as one without a unit row, falls through
        // to the next search.
        if (code.isValid())
            if (auto item = byCode(code.toString()))
                return item;
    }
    return std::nullopt;
}

std::optional<double> ItemLookup::lastStockInPrice(const QString &item)
{
    // The subquery picks the greatest rkbh among this item's lines whose header exists in
    // bgyprkzb; the outer query reads that document's price for the item.
    const QVariant price = m_db.scalar(
        QStringLiteral("select dj from bgyprkmx where bgypbh = :b and rkbh = "
                       "(select max(m.rkbh) from bgyprkmx m join bgyprkzb z on z.rkbh = m.rkbh where m.bgypbh = :b)"),
        {{"b", item}});
    // An invalid value means no row was found; a null dj is treated the same.
    if (!price.isValid() || price.isNull())
        return std::nullopt;
    return price.toDouble();
}

std::optional<double> ItemLookup::stock(const QString &item)
{
    const QVariant stock = m_db.scalar(QStringLiteral("select kcsl from bgypkcb where bgypbh = :b"), {{"b", item}});
    if (!stock.isValid() || stock.isNull())
        return std::nullopt;
    return stock.toDouble();
}

std::optional<LastIssue> ItemLookup::lastIssue(const QString &item, const QString &department)
{
    // The department is matched through the header's sybmbh; the outer query then reads that
    // document's date with the item's quantity and price.
    QSqlQuery q = m_db.exec(
        QStringLiteral("select z.cksj, m.sl, m.dj from bgypckmx m join bgypckzb z on z.ckbh = m.ckbh "
                       "where m.bgypbh = :b and m.ckbh = (select max(m2.ckbh) from bgypckmx m2 "
                       "join bgypckzb z2 on z2.ckbh = m2.ckbh where m2.bgypbh = :b and z2.sybmbh = :d)"),
        {{"b", item}, {"d", department}});
    if (!q.next())
        return std::nullopt;
    return LastIssue{q.value(0).toDate(), q.value(1).toDouble(), q.value(2).toDouble()};
}

QString ItemLookup::lastIssueMessage(const QString &departmentName, const LastIssue &issue, const QString &itemName)
{
    // The price is not shown; the quantity is formatted by Decimals::general after 领取：.
    return QStringList{departmentName, issue.date.toString(QStringLiteral("yyyy年MM月dd日")), itemName,
                       QStringLiteral("领取：") + Decimals::general(issue.quantity)}
        .join('\n');
}
