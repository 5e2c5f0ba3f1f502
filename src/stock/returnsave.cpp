/*
 * Loads a stock-out document for the return window and saves a return against it. load reads the
 * header and lines by the typed number and clears each line's thsl, so that the column carries the
 * quantity being returned now. save checks the number and texts, then gives DocumentSave::run a
 * header step and a rest step. The rest step rereads the stock-out lines inside the transaction,
 * checks every returned quantity against them, and writes one return line per stock-out line. It
 * then lowers the stock-out lines that changed and moves the stock balance at the stock-out's
 * date. Each refusal is thrown as DocumentSave::Refusal out of these steps.
 */
#include "returnsave.h"
#include "core/codematch.h"
#include "core/database.h"
#include "core/decimals.h"
#include "core/session.h"
#include <cmath>

std::optional<StockOutForReturn> ReturnSave::load(const QString &typed)
{
    // Blank or whitespace-only input finds nothing without querying the engine.
    if (typed.trimmed().isEmpty())
        return std::nullopt;
    // Outer joins: a document whose department or person was retired or removed since can still
    // be returned against. The number is found as typed in any letter case; the document is then
    // the stored number's.
    QSqlQuery h = m_db.exec(QStringLiteral("select h.ckbh, h.cksj, m.sybmmc, p.syrmc, h.bz, h.scdbh, h.sy from bgypckzb h "
                                           "left join sybmb m on m.sybmbh = h.sybmbh "
                                           "left join syrb p on p.syrbh = h.syrbh where %1 order by %2, h.ckbh limit 1")
                                .arg(CodeMatch::sqlSame(QStringLiteral("h.ckbh"), QStringLiteral("n")),
                                     CodeMatch::sqlExactFirst(QStringLiteral("h.ckbh"), QStringLiteral("n"))),
                            {{"n", typed.trimmed()}});
    if (!h.next())
        return std::nullopt;
    StockOutForReturn d;
    // The stored number can differ in letter case from the typed one; the line query below and a
    // later save use this one.
    d.number = h.value(0).toString();
    d.date = h.value(1).toDate();
    d.department = h.value(2).toString();
    d.person = h.value(3).toString();
    d.remark = h.value(4).toString();
    d.productionOrder = h.value(5).toString();
    d.reason = h.value(6).toString();
    QSqlQuery q = m_db.exec(QStringLiteral("select c.bgypbh, sp.bgypmc, sp.bgypgg, dw.jldwmc, c.sl, c.dj, c.je, c.lysl, c.thsl "
                                           "from bgypckmx c left join bgypb sp on sp.bgypbh = c.bgypbh "
                                           "left join bgjldwb dw on dw.jldwbh = sp.jldwbh "
                                           "where c.ckbh = :n order by c.bgypbh"),
                            {{"n", d.number}});
    d.lines = RowSet::fromQuery(q);
    // The stored thsl, the total returned so far, stays in the table and is read again when
    // saving; here it is replaced by 0 on every row.
    const int returned = d.lines.columnIndex(QStringLiteral("thsl"));
    for (int r = 0; r < d.lines.rowCount(); ++r)
        d.lines.setValue(r, returned, 0.0);
    return d;
}

QString ReturnSave::quantityMessage(double quantity, double current)
{
    // NaN or infinity gets the above-current message, so the window resets it like any over-limit
    // value.
    if (!std::isfinite(quantity))
        return aboveCurrentMessage();
    if (StockArithmetic::quantity(quantity) < 0)
        return belowZeroMessage();
    // Both sides are compared after rounding to stored precision. A quantity equal to the current
    // one is therefore allowed, and so is 0.
    if (StockArithmetic::quantity(quantity) > Decimals::stored(current))
        return aboveCurrentMessage();
    return {};
}

SaveResult ReturnSave::save(const ReturnDocument &d)
{
    // The focus name is the widget the window puts the cursor in.
    if (d.stockOut.trimmed().isEmpty())
        return SaveResult::incomplete(missingNumberMessage(), QStringLiteral("Edit1"));
    const QString reason = d.reason.trimmed(), remark = d.remark.trimmed();
    // Reason and remark must each fit 255 characters once trimmed; this is checked before any
    // transaction starts.
    if (!DocumentSave::textsFit({{reason, 255}, {remark, 255}}))
        return SaveResult::refused(SaveResult::failedMessage());

    struct Line {
        QString item, name;
        double sl, dj, je, lysl, thsl;
    };
    const QString stockOut = d.stockOut.trimmed();
    // The stock-out lines are read inside the save's transaction; on a server they stay locked
    // until it ends, so a return saved meanwhile elsewhere waits or has already been counted.
    const auto readLines = [&] {
        // Only the server engine gets the row lock; elsewhere the query runs unchanged.
        const QString lock = m_db.isServer() ? QStringLiteral(" for update of c") : QString();
        // The name falls back to the item code, so a refusal can still name an item whose
        // catalogue row is gone.
        QSqlQuery q = m_db.exec(QStringLiteral("select c.bgypbh, coalesce(sp.bgypmc, c.bgypbh), c.sl, c.dj, c.je, c.lysl, c.thsl "
                                               "from bgypckmx c left join bgypb sp on sp.bgypbh = c.bgypbh "
                                               "where c.ckbh = :n order by c.bgypbh")
                                    + lock,
                                {{"n", stockOut}});
        QList<Line> lines;
        while (q.next())
            lines.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble(), q.value(3).toDouble(),
                          q.value(4).toDouble(), q.value(5).toDouble(), q.value(6).toDouble()});
        return lines;
    };
    // Throwing leaves the rest step at once, so no write after the refusal happens.
    const auto refuse = [](const QString &message, const QString &focus = {}) {
        throw DocumentSave::Refusal{SaveResult::refused(message, focus)};
    };

    const auto header = [&](const QString &number) {
        m_db.exec(QStringLiteral("insert into ckthzb (thdbh, ckbh, thsj, thyy, sydwbh, czybh, bz, zt) "
                                 "values (:n, :c, :d, :y, :u, :o, :b, '0')"),
                  {{"n", number}, {"c", stockOut}, {"d", d.date}, {"y", reason}, {"u", session().pubsydwbh},
                   {"o", session().pubczybh}, {"b", remark}});
    };
    const auto rest = [&](const QString &number) {
        // The return lowers the stock-out of its stock-out's date, in the statements as in the lines.
        const QVariant stockOutDate = m_db.scalar(QStringLiteral("select cksj from bgypckzb where ckbh = :n"), {{"n", stockOut}});
        // The stock-out header may have been deleted since it was loaded.
        if (!stockOutDate.isValid())
            refuse(notFoundMessage(), QStringLiteral("Edit1"));
        const QList<Line> lines = readLines();
        if (lines.isEmpty())
            refuse(nothingToSaveMessage());
        // A quantity for an item the document no longer holds: a line was deleted meanwhile.
        for (auto it = d.returned.begin(); it != d.returned.end(); ++it)
            if (std::none_of(lines.begin(), lines.end(), [&](const Line &l) { return l.item == it.key(); }))
                refuse(RecordGone::text());
        QList<StockMovement> movements;
        LineTotals totals;
        for (const Line &line : lines) {
            const double q = StockArithmetic::quantity(d.returned.value(line.item, 0.0));
            // The check uses sl as it stands now, so returns saved elsewhere after loading lower
            // the limit. The message is prefixed with the item's name.
            if (const QString problem = quantityMessage(d.returned.value(line.item, 0.0), line.sl); !problem.isEmpty())
                refuse(line.name + QStringLiteral("：") + problem);
            // The return line keeps the stock-out line as it stood before this return.
            m_db.exec(QStringLiteral("insert into ckthmx (thdbh, bgypbh, sl, dj, je, lysl, thsl) "
                                     "values (:n, :b, :s, :p, :a, :l, :q)"),
                      {{"n", number}, {"b", line.item}, {"s", line.sl}, {"p", line.dj}, {"a", line.je},
                       {"l", line.lysl}, {"q", q}});
            // A zero line still gets its return line, but the stock-out line, movements and totals
            // are left alone.
            if (q == 0)
                continue;
            // The amount is recomputed from the price, not reduced by q·dj. Example: sl 10, dj
            // 2.5, je 25, q 3 gives sl 7, je 17.5, thsl raised by 3, and a movement of −3 and
            // −7.5.
            const double current = Decimals::stored(line.sl - q), currentAmount = Decimals::stored(current * line.dj);
            m_db.changeRow(QStringLiteral("update bgypckmx set thsl = :t, sl = :s, je = :a where ckbh = :c and bgypbh = :b"),
                           {{"t", Decimals::stored(line.thsl + q)}, {"s", current},
                            {"a", currentAmount}, {"c", stockOut}, {"b", line.item}});
            // The movement is a negative stock-out on the stock-out's own date, not on the
            // return's date.
            movements.append(StockBalance::ofLine(DocumentKind::StockOut, line.item, stockOutDate.toDate(), current - line.sl,
                                                  currentAmount - line.je));
            // The logged amount is q·dj rounded. It can differ from the movement's amount when je
            // was not sl·dj.
            totals.add(q, Decimals::stored(q * line.dj));
        }
        // Movements are applied together, only after every line has passed its checks.
        StockBalance::move(m_db, movements);
        DocumentSave::log(m_db, DocumentKind::Return, number, totals, QStringLiteral("出库单 ") + stockOut);
    };
    // header and rest both take the number that run passes them; the return's date decides its
    // dating.
    return DocumentSave::run(m_db, DocumentKind::Return, d.date, header, rest);
}
