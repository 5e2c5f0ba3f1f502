/*
 * Turns report text with bracketed placeholders into printable text. expand copies the text around
 * each [ ] pair and hands the name inside to evaluate. evaluate resolves the name as one of three
 * fixed names for the page, the page count or today's date, a COUNT or SUM over a data set, a data
 * set field, or else a variable. format writes each resolved value, using fixed or general
 * decimals for numbers.
 */
#include "reportdata.h"
#include "reportdefinition.h"
#include "core/decimals.h"
#include <QDate>
#include <QDateTime>
#include <algorithm>

namespace ReportExpressions {

QString format(const QVariant &value, int decimals)
{
    // Definitions are checked on the way in; the bound here only keeps a caller's mistake from
    // reaching the number formatter, which cannot write millions of decimals.
    decimals = std::min(decimals, ReportLimits::maxDecimals);
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return decimals >= 0 ? Decimals::fixed(value.toDouble(), decimals) : Decimals::general(value.toDouble());
    default:
        break;
    }
    // Non-numeric values get fixed decimals only when their text parses as a number, so "3.5" with
    // 2 decimals goes through Decimals::fixed while "abc" comes back unchanged.
    if (decimals >= 0 && !value.isNull()) {
        bool ok = false;
        const double d = value.toString().toDouble(&ok);
        if (ok)
            return Decimals::fixed(d, decimals);
    }
    return value.toString();
}

double sum(const RowSet &rows, const QString &field)
{
    double total = 0;
    for (int r = 0; r < rows.rowCount(); ++r)
        total += rows.value(r, field).toDouble();
    return Decimals::stored(total);
}

namespace {
QString evaluate(const QString &name, const ReportData &data, int row, int page, int pages)
{
    if (name == QStringLiteral("页码"))
        return page > 0 ? QString::number(page) : QString();
    if (name == QStringLiteral("总页数"))
        return pages > 0 ? QString::number(pages) : QString();
    if (name == QStringLiteral("打印日期"))
        return QDate::currentDate().toString(Qt::ISODate);
    const auto function = [&](const QString &prefix) -> QString {
        // Yields the text between the prefix and the closing parenthesis, so COUNT(q) gives q; an
        // empty result, from no match or an empty argument, lets the name fall through to the
        // later lookups.
        return name.startsWith(prefix) && name.endsWith(')') ? name.mid(prefix.size(), name.size() - prefix.size() - 1)
                                                              : QString();
    };
    if (const QString arg = function(QStringLiteral("COUNT(")); !arg.isEmpty())
        return QString::number(data.dataSets.value(arg).rowCount());
    if (const QString arg = function(QStringLiteral("SUM(")); !arg.isEmpty()) {
        const qsizetype dot = arg.indexOf('.');
        return format(sum(data.dataSets.value(arg.left(dot)), arg.mid(dot + 1)));
    }
    const qsizetype dot = name.indexOf('.');
    // A name such as q.amount reads field amount of data set q, using row 0 when row is negative;
    // a leading dot or an unknown data set sends the name to the variables instead.
    if (dot > 0 && data.dataSets.contains(name.left(dot))) {
        const RowSet &rows = *data.dataSets.constFind(name.left(dot));
        return format(rows.value(row < 0 ? 0 : row, name.mid(dot + 1)));
    }
    return format(data.variables.value(name));
}
}

QString expand(const QString &text, const ReportData &data, int row, int page, int pages)
{
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf('[', i);
        // The first ] after the [ closes the placeholder; if either bracket is missing, the rest
        // is copied literally, so "a [b" stays "a [b".
        const qsizetype close = open < 0 ? -1 : text.indexOf(']', open);
        if (open < 0 || close < 0) {
            out += text.mid(i);
            break;
        }
        out += text.mid(i, open - i);
        out += evaluate(text.mid(open + 1, close - open - 1), data, row, page, pages);
        i = close + 1;
    }
    return out;
}
}
