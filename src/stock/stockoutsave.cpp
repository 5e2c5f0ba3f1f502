/*
 * Validates a stock-out document, then passes DocumentSave::run the date and two writers that both
 * take the document's number. One writes the bgypckzb header. The other checks that the
 * department, person and items still exist, inserts the bgypckmx lines, moves the stock and logs
 * the totals. The checks run in a fixed order, and each refusal names the field the window should
 * focus.
 */
#include "stockoutsave.h"
#include "core/database.h"
#include "core/session.h"

SaveResult StockOutSave::save(const StockOutDocument &d)
{
    // Lines come first; the empty message leaves only the focus to Edit3.
    if (d.lines.isEmpty())
        return SaveResult::incomplete({}, QStringLiteral("Edit3"));
    // The department is checked before the person, so a window with neither focuses bm1 first.
    if (d.department.isEmpty())
        return SaveResult::incomplete(QStringLiteral("请先到信息设置－公用信息－部门信息中增加部门！"), QStringLiteral("bm1"));
    if (d.person.isEmpty())
        return SaveResult::incomplete(QStringLiteral("请先到信息设置－公用信息－人员信息中增加人员！"), QStringLiteral("ry1"));
    if (auto refused = DocumentSave::checkLines(d.lines))
        return *refused;
    // Trimming happens before the length check, so trailing spaces never push a text over its
    // limit.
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
        // A department, person or item deleted meanwhile fails the save rather than leaving a
        // document that the queries (which name them) never list, or a stock row for an item
        // that no longer exists.
        DocumentSave::checkStillThere(m_db, QStringLiteral("sybmb"), QStringLiteral("sybmbh"), {d.department});
        DocumentSave::checkStillThere(m_db, QStringLiteral("syrb"), QStringLiteral("syrbh"), {d.person});
        // Every line's item is collected, repeats included, for one existence check.
        QStringList items;
        for (const DocumentLine &line : d.lines)
            items << line.item;
        DocumentSave::checkStillThere(m_db, QStringLiteral("bgypb"), QStringLiteral("bgypbh"), items);
        QList<StockMovement> movements;
        LineTotals totals;
        // lysl starts equal to the quantity and thsl at 0, as the :q bound twice and the literal 0
        // show.
        PreparedStatement insertLine(m_db, QStringLiteral("insert into bgypckmx (ckbh, bgypbh, sl, dj, je, lysl, thsl) "
                                                          "values (:n, :b, :q, :p, :a, :q, 0)"));
        for (const DocumentLine &line : d.lines) {
            // Quantity and price are normalised first. The amount is derived from those values, so
            // the line, the movement and the totals all use the same numbers.
            const double q = StockArithmetic::quantity(line.quantity), p = StockArithmetic::price(line.price);
            const double a = StockArithmetic::amount(q, p);
            insertLine.exec({{"n", number}, {"b", line.item}, {"q", q}, {"p", p}, {"a", a}});
            // The movements are only collected here and applied once at the end, after every line
            // is in.
            movements.append(StockBalance::ofLine(DocumentKind::StockOut, line.item, d.date, q, a));
            totals.add(q, a);
        }
        StockBalance::move(m_db, movements);
        // The log names the department and person by code, not by name.
        DocumentSave::log(m_db, DocumentKind::StockOut, number, totals,
                          QStringLiteral("部门 %1，人员 %2").arg(d.department, d.person));
    };
    return DocumentSave::run(m_db, DocumentKind::StockOut, d.date, header, rest);
}
