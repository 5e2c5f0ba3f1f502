#include "stockinsave.h"
#include <algorithm>
#include "core/database.h"
#include "core/decimals.h"
#include "core/session.h"

SaveResult StockInSave::save(const StockInDocument &d)
{
    if (d.lines.isEmpty())
        return SaveResult::incomplete({}, QStringLiteral("Edit3"));
    if (d.supplier.isEmpty())
        return SaveResult::incomplete(QStringLiteral("请先到信息设置－办公用品信息中增加供应商信息！"), QStringLiteral("gys1"));
    if (auto refused = DocumentSave::checkLines(d.lines))
        return *refused;
    const QString invoice = d.invoice.trimmed(), remark = d.remark.trimmed();
    if (!DocumentSave::textsFit({{invoice, 50}, {remark, 255}}))
        return SaveResult::refused(SaveResult::failedMessage());

    const auto header = [&](const QString &number) {
        m_db.exec(QStringLiteral("insert into bgyprkzb (rkbh, gysbh, rksj, fpbh, bz, sydwbh, czybh) "
                                 "values (:n, :g, :d, :f, :b, :u, :o)"),
                  {{"n", number}, {"g", d.supplier}, {"d", d.date}, {"f", invoice}, {"b", remark},
                   {"u", session().pubsydwbh}, {"o", session().pubczybh}});
    };
    const auto rest = [&](const QString &number) {
        // A supplier deleted meanwhile fails the save: the stock-in query, which names the
        // supplier, would never list the document.
        DocumentSave::checkStillThere(m_db, QStringLiteral("gysb"), QStringLiteral("gysbh"), {d.supplier});
        QList<StockMovement> movements;
        LineTotals totals;
        PreparedStatement insertLine(m_db, QStringLiteral("insert into bgyprkmx (rkbh, bgypbh, sl, dj, je, rksl, thsl) "
                                                          "values (:n, :b, :q, :p, :a, :q, 0)"));
        for (const DocumentLine &line : d.lines) {
            const double q = StockArithmetic::quantity(line.quantity), p = StockArithmetic::price(line.price);
            const double a = StockArithmetic::amount(q, p);
            insertLine.exec({{"n", number}, {"b", line.item}, {"q", q}, {"p", p}, {"a", a}});
            movements.append(StockBalance::ofLine(DocumentKind::StockIn, line.item, d.date, q, a));
            totals.add(q, a);
        }
        // The reference price column keeps cents; an item deleted meanwhile fails the save rather
        // than leaving lines for an item that no longer exists. In item order: on a server two
        // saves then take the item rows in the same order and never wait for each other in a circle.
        QList<DocumentLine> byItem = d.lines;
        std::sort(byItem.begin(), byItem.end(), [](const DocumentLine &a, const DocumentLine &b) { return a.item < b.item; });
        PreparedStatement setPrice(m_db, QStringLiteral("update bgypb set dj = :p where bgypbh = :b"));
        for (const DocumentLine &line : byItem)
            setPrice.changeRow({{"b", line.item}, {"p", Decimals::round(StockArithmetic::price(line.price), 2)}});
        StockBalance::move(m_db, movements);
        DocumentSave::log(m_db, DocumentKind::StockIn, number, totals, QStringLiteral("供货单位 ") + d.supplier);
    };
    return DocumentSave::run(m_db, DocumentKind::StockIn, d.date, header, rest);
}
