#include "stockoutsave.h"
#include <algorithm>
#include "core/database.h"
#include "core/session.h"

SaveResult StockOutSave::save(const StockOutDocument &d)
{
    if (d.lines.isEmpty())
        return SaveResult::incomplete({}, QStringLiteral("Edit3"));
    if (d.department.isEmpty())
        return SaveResult::incomplete(QStringLiteral("请先到信息设置－公用信息－部门信息中增加部门！"), QStringLiteral("bm1"));
    if (d.person.isEmpty())
        return SaveResult::incomplete(QStringLiteral("请先到信息设置－公用信息－人员信息中增加人员！"), QStringLiteral("ry1"));
    if (auto refused = DocumentSave::checkLines(d.lines))
        return *refused;
    const QString reason = d.reason.trimmed(), order = d.productionOrder.trimmed(), remark = d.remark.trimmed();
    if (!DocumentSave::textsFit({{reason, 255}, {order, 50}, {remark, 255}}))
        return SaveResult::refused(SaveResult::failedMessage());

    const auto header = [&](const QString &number) {
        // The person is both the receiver (lyrbh) and the user (syrbh) of what goes out.
        m_db.exec(QStringLiteral("insert into bgypckzb (ckbh, cksj, sydwbh, sybmbh, lyrbh, syrbh, czybh, bz, scdbh, sy) "
                                 "values (:n, :d, :u, :m, :p, :p, :o, :b, :s, :y)"),
                  {{"n", number}, {"d", d.date}, {"u", session().pubsydwbh}, {"m", d.department}, {"p", d.person},
                   {"o", session().pubczybh}, {"b", remark}, {"s", order}, {"y", reason}});
    };
    const auto rest = [&](const QString &number) {
        // An item deleted meanwhile fails the save rather than leaving lines and a stock row for
        // an item that no longer exists. On a server the rows are held until the end, so a delete
        // of the item waits for this save; in item order, so two saves never wait in a circle.
        const QString hold = m_db.isServer() ? QStringLiteral(" for share") : QString();
        QList<DocumentLine> byItem = d.lines;
        std::sort(byItem.begin(), byItem.end(), [](const DocumentLine &a, const DocumentLine &b) { return a.item < b.item; });
        PreparedStatement exists(m_db, QStringLiteral("select bgypbh from bgypb where bgypbh = :b") + hold);
        for (const DocumentLine &line : byItem)
            if (!exists.hasRow({{"b", line.item}}))
                throw RecordGone();
        QList<std::pair<QString, double>> movements;
        PreparedStatement insertLine(m_db, QStringLiteral("insert into bgypckmx (ckbh, bgypbh, sl, dj, je, lysl, thsl) "
                                                          "values (:n, :b, :q, :p, :a, :q, 0)"));
        for (const DocumentLine &line : d.lines) {
            const double q = StockArithmetic::quantity(line.quantity), p = StockArithmetic::price(line.price);
            insertLine.exec({{"n", number}, {"b", line.item}, {"q", q}, {"p", p}, {"a", StockArithmetic::amount(q, p)}});
            movements.append({line.item, -q});
        }
        StockBalance::addAll(m_db, movements);
    };
    return DocumentSave::run(m_db, DocumentKind::StockOut, d.date, header, rest);
}
