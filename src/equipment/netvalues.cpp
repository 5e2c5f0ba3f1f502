/*
 * Reads a finance spreadsheet of finance numbers and net values, and writes the values into
 * zcb.jz. When several items share one finance number, split shares its value among them by
 * quantity. The calls go in order: rowsOf parses and checks the sheet, write checks every row
 * against the items and then updates them all in one transaction with one operation-log entry, and
 * logOf gives the lines the window shows. Each failing check throws NetValueError before any
 * update is made.
 */
#include "netvalues.h"
#include "core/commands.h"
#include "core/database.h"
#include "core/decimals.h"
#include "core/operationlog.h"
#include "spreadsheet/spreadsheetreader.h"
#include <cmath>

namespace {
// Money is handled in ten-thousandths as whole numbers, so cutting to cents and the remainder on
// the last item are exact: 100 / 3 gives 33.33, 33.33 and 33.34, never 33.329999.
constexpr qint64 Scale = 10000;

qint64 units(double value)
{
    // Rounding to four decimals first keeps binary noise out of the units: 33.335 becomes 333350.
    return std::llround(Decimals::round(value, 4) * Scale);
}

double money(qint64 units)
{
    return Decimals::round(double(units) / Scale, 4);
}
}

QList<NetValueRow> NetValues::rowsOf(const Worksheet &sheet)
{
    QList<NetValueRow> rows;
    // Reading starts at row 1 and stops at the first row whose column 1 is blank after trimming;
    // there is no other end.
    for (int row = 1;; ++row) {
        const QString financeNumber = sheet.text(row, 1);
        if (financeNumber.trimmed().isEmpty())
            break;
        // Matched as read: a line break or NUL in it would match nothing and say nothing.
        const QString forbidden = Worksheet::forbiddenCharacterIn(financeNumber);
        if (!forbidden.isEmpty())
            throw NetValueError(QStringLiteral("第 %1 行的财务编号含有不能保存的字符（%2），请改正后重新读取。本次没有写入任何净值。")
                                    .arg(QString::number(row), forbidden));
        bool ok = false;
        const double value = sheet.number(row, 2, &ok);
        if (!ok)
            throw NetValueError(QStringLiteral("第 %1 行的净值“%2”不是数字，请改正后重新读取。本次没有写入任何净值。")
                                    .arg(QString::number(row), sheet.text(row, 2)));
        // A value column holds at most 16 digits before the point; the split needs room below that.
        if (!std::isfinite(value) || std::fabs(value) >= 1e13)
            throw NetValueError(QStringLiteral("第 %1 行的净值“%2”超出可以保存的范围，请改正后重新读取。本次没有写入任何净值。")
                                    .arg(QString::number(row), sheet.text(row, 2)));
        // The finance number is kept untrimmed, because it is matched as stored. The value keeps
        // four decimals.
        rows.append({row, financeNumber, Decimals::round(value, 4)});
    }
    return rows;
}

QStringList NetValues::columnTitles()
{
    return {QStringLiteral("财务编号"), QStringLiteral("净值")};
}

std::optional<QList<double>> NetValues::split(double value, const QList<double> &quantities)
{
    // A single item takes the whole value, whatever its quantity, even 0.
    if (quantities.size() == 1)
        return QList<double>{Decimals::round(value, 4)};
    QList<qint64> whole;
    qint64 sum = 0;
    for (double q : quantities) {
        // Quantities are rounded to whole numbers, so 2.4 counts as 2.
        whole.append(std::llround(Decimals::round(q, 0)));
        sum += whole.last();
    }
    if (sum == 0)
        return quantities.isEmpty() ? std::optional<QList<double>>(QList<double>{}) : std::nullopt;
    const qint64 total = units(value);
    // Take 100 over quantities 1, 1, 1. The total is 1,000,000 units and the divisor is 3 × 100 =
    // 300. The integer division gives 3333, and times 100 that is 333,300, a unit value of 33.33.
    const qint64 unit = total / (sum * (Scale / 100)) * (Scale / 100);  // cut towards zero to whole cents
    QList<double> values;
    for (qsizetype i = 0; i + 1 < whole.size(); ++i)
        values.append(money(unit * whole[i]));
    // The last item takes its own share plus the remainder. In the example, 1,000,000 − 333,300 ×
    // 2 = 333,400, which gives 33.34.
    values.append(money(total - unit * (sum - whole.last())));
    return values;
}

void NetValues::write(const QList<NetValueRow> &rows, const Progress &progress, const QString &source)
{
    struct Change {
        QString code;
        double value;
        int step;
        bool differs;
    };
    int matched = 0, unmatched = 0;
    // The progress runs in two halves: one step per row while the rows are checked, then the
    // updates. Each item is reported at its row's place in the second half, rows.size() + i + 1.
    const int total = int(rows.size()) * 2;
    // Every row is checked and every new value worked out before the first update, and the commit
    // comes last.
    Transaction transaction(m_db);
    // Items in code order: the remainder goes to the same item at every reading, on either engine.
    PreparedStatement items(m_db, QStringLiteral("select sl,jz,zcbh,cwbh\nfrom zcb\nwhere cwbh = :lscwbh order by zcbh"));
    QList<Change> changes;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const NetValueRow &row = rows[i];
        QSqlQuery &q = items.exec({{"lscwbh", row.financeNumber}});
        QStringList codes;
        QList<double> quantities, before;
        while (q.next()) {
            quantities.append(q.value(0).toDouble());
            // A NULL value is read as NaN, so the difference test below is false and the item
            // counts as changed.
            before.append(q.value(1).isNull() ? std::nan("") : q.value(1).toDouble());
            codes.append(q.value(2).toString());
        }
        // The counts are of rows, not items: a finance number with three items counts once.
        ++(codes.isEmpty() ? unmatched : matched);
        const auto values = split(row.value, quantities);
        if (!values)
            throw NetValueError(
                QStringLiteral("第 %1 行的财务编号“%2”有 %3 件设备，数量合计为 0，无法按数量分配净值。本次没有写入任何净值。")
                    .arg(QString::number(row.row), row.financeNumber, QString::number(codes.size())));
        for (qsizetype k = 0; k < codes.size(); ++k)
            changes.append({codes[k], (*values)[k], int(rows.size() + i + 1),
                            !(std::abs(before[k] - (*values)[k]) < 0.005)});
        if (progress)
            progress(int(i + 1), total);
    }
    PreparedStatement update(m_db, QStringLiteral("update zcb set jz = :jz where zcbh = :zcbh"));
    for (const Change &change : changes) {
        update.changeRow({{"jz", change.value}, {"zcbh", change.code}});
        if (progress)
            progress(change.step, total);
    }
    // A reading that matched no item wrote nothing, and leaves nothing to record.
    if (!changes.isEmpty()) {
        double sum = 0;
        int differing = 0;
        // The total written and the number of changed items go into the single log entry.
        for (const Change &change : changes) {
            sum += change.value;
            differing += change.differs ? 1 : 0;
        }
        OperationLog::append(m_db, {Commands::NetValues, QStringLiteral("导入"), source,
                                    QStringLiteral("读取 %1 行，财务编号对上 %2 个、未对上 %3 个；写入 %4 件设备的净值，"
                                                   "其中 %5 件有变化；合计净值 %6")
                                        .arg(rows.size()).arg(matched).arg(unmatched).arg(changes.size()).arg(differing)
                                        .arg(OperationLog::amount(sum))});
    }
    // All updates and the log entry are committed together.
    transaction.commit();
    if (progress)
        progress(total, total);
}

QStringList NetValues::logOf(const QList<NetValueRow> &rows)
{
    QStringList lines;
    for (const NetValueRow &row : rows) {
        // Row 5 with finance number A1 and value 12.5 gives "5-A1-12.5", then "6".
        lines << QStringLiteral("%1-%2-%3").arg(QString::number(row.row), row.financeNumber, Decimals::general(row.value));
        lines << QString::number(row.row + 1);
    }
    return lines;
}
