#include "documentsave.h"
#include "core/database.h"
#include "core/heldrows.h"
#include "core/decimals.h"
#include "core/gbk.h"
#include "core/operationlog.h"
#include "core/session.h"
#include <QSet>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <QMap>

namespace StockArithmetic {
double quantity(double value) { return Decimals::round(value, 2); }
double price(double value) { return Decimals::round(value, 4); }
double amount(double q, double p) { return Decimals::stored(quantity(q) * price(p)); }
}

SaveResult DocumentSave::run(Database &db, DocumentKind kind, const QDate &date,
                             const std::function<void(const QString &)> &writeHeader,
                             const std::function<void(const QString &)> &writeRest)
{
    if (!date.isValid())
        return SaveResult::failed(QStringLiteral("invalid document date"));
    for (int attempt = 1;; ++attempt) {
        enum { Numbering, Header, Rest } stage = Numbering;
        try {
            Transaction tx(db);
            const QString number = DocumentNumbers(db).next(kind, date, session().pubsydwjc);
            if (number.isEmpty())
                return SaveResult::refused(DocumentNumbers::fullMessage());
            stage = Header;
            writeHeader(number);
            stage = Rest;
            writeRest(number);
            tx.commit();
            SaveResult saved{SaveResult::Saved, SaveResult::savedMessage(), {}, number, {}};
            return saved;
        } catch (const Refusal &refusal) {
            return refusal.result;
        } catch (const CommitUnknown &unknown) {
            // Never saved again by itself: the document may be stored already.
            SaveResult result = SaveResult::failed(unknown.engineText());
            result.message = CommitUnknown::text();
            result.mayBeStored = true;
            return result;
        } catch (const RecordGone &) {
            // An item (or line) deleted at another workstation meanwhile: nothing was saved.
            return SaveResult::refused(RecordGone::text());
        } catch (const DbError &error) {
            // Only the header's key refusing the number means another workstation took it
            // meanwhile; the transaction is already rolled back, so the next attempt starts clean.
            if (stage == Header && error.isUniqueViolation() && attempt < Attempts)
                continue;
            SaveResult result = SaveResult::failed(error.message());
            if (stage == Numbering)
                result.message = SaveResult::systemErrorMessage();
            return result;
        }
    }
}

std::optional<SaveResult> DocumentSave::checkLines(const QList<DocumentLine> &lines)
{
    if (lines.isEmpty())
        return SaveResult::incomplete({}, QStringLiteral("Edit3"));
    QSet<QString> items;
    for (const DocumentLine &line : lines) {
        if (!std::isfinite(line.quantity) || line.quantity < 0)
            return SaveResult::refused(QStringLiteral("数量输入错误！"), QStringLiteral("Edit7"));
        if (StockArithmetic::quantity(line.quantity) == 0)
            return SaveResult::refused(QStringLiteral("数量不能为0！"), QStringLiteral("Edit7"));
        // One line per item: the line table's key says so, and a second line would move the
        // stock twice.
        if (line.item.trimmed().isEmpty() || !std::isfinite(line.price) || line.price < 0 || items.contains(line.item))
            return SaveResult::refused(SaveResult::failedMessage());
        items.insert(line.item);
    }
    return std::nullopt;
}

bool DocumentSave::textsFit(const QList<std::pair<QString, int>> &textsAndWidths)
{
    for (const auto &[text, bytes] : textsAndWidths)
        if (!Gbk::fits(text, bytes))
            return false;
    return true;
}

void DocumentSave::checkStillThere(Database &db, const QString &table, const QString &keyColumn, QStringList codes)
{
    HeldRows::requireAll(db, table, keyColumn, std::move(codes));
}

QString LineTotals::text(const QString &movement) const
{
    return QStringLiteral("%1 %2 行，合计数量 %3，金额 %4")
        .arg(movement).arg(lines).arg(OperationLog::quantity(Decimals::stored(quantity)), OperationLog::amount(Decimals::stored(amount)));
}

void DocumentSave::log(Database &db, DocumentKind kind, const QString &number, const LineTotals &totals, const QString &more)
{
    const StockDocumentKind &k = DocumentKinds::of(kind);
    QString summary = totals.text(k.movement);
    if (!more.isEmpty())
        summary += QStringLiteral("，") + more;
    OperationLog::append(db, {k.entryCommand, QStringLiteral("新增"), number, summary});
}

namespace StockBalance {
namespace {
void addAll(Database &db, QList<std::pair<QString, double>> deltas)
{
    std::sort(deltas.begin(), deltas.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    // Most saves move items that have a row; the insert that does nothing costs little and
    // means a new row never races another save's insert into a refused key.
    PreparedStatement newRow(db, QStringLiteral("insert into bgypkcb (bgypbh, kcsl, sydwbh, bdcs) values (:b, :k, :u, 1) "
                                                "on conflict (bgypbh) do nothing"));
    const QString lock = db.isServer() ? QStringLiteral(" for update") : QString();
    PreparedStatement current(db, QStringLiteral("select kcsl from bgypkcb where bgypbh = :b") + lock);
    PreparedStatement update(db, QStringLiteral("update bgypkcb set kcsl = :k, bdcs = coalesce(bdcs, 0) + 1 where bgypbh = :b"));
    for (const auto &[item, delta] : deltas) {
        // Twice at most: 更新库存 may remove the row of an item without documents between the insert
        // that found it and the read, and the row is then made anew.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (newRow.change({{"b", item}, {"k", Decimals::stored(delta)}, {"u", session().pubsydwbh}}) == 1)
                break;
            const QVariant stock = current.scalar({{"b", item}});
            if (!stock.isValid() && attempt == 0)
                continue;
            update.changeRow({{"b", item}, {"k", Decimals::stored(stock.toDouble() + delta)}});
            break;
        }
    }
}
}

void move(Database &db, const QList<StockMovement> &movements)
{
    // One change of the row per item, however many of the movements name it.
    QMap<QString, double> deltas;
    for (const StockMovement &m : movements)
        deltas[m.item] += m.stockDelta();
    QList<std::pair<QString, double>> changes;
    for (auto it = deltas.cbegin(); it != deltas.cend(); ++it)
        changes.append({it.key(), it.value()});
    addAll(db, changes);
    MonthlyTotals::add(db, movements);
}

StockMovement ofLine(DocumentKind kind, const QString &item, const QDate &date, double quantity, double amount)
{
    switch (kind) {
    case DocumentKind::StockIn:
        return {item, date, StockFlow::In, quantity, amount};
    case DocumentKind::StockOut:
        return {item, date, StockFlow::Out, quantity, amount};
    case DocumentKind::StockTake:
        return quantity >= 0 ? StockMovement{item, date, StockFlow::Gain, quantity, amount}
                             : StockMovement{item, date, StockFlow::Loss, -quantity, -amount};
    case DocumentKind::Return:
        break;
    }
    // A return's own lines move nothing: it lowered its stock-out's lines.
    throw std::logic_error("a return line is not a movement of its own");
}
}
