// What a caller hands to a report: named data sets and named variables. A name set again
// replaces the earlier value.
#pragma once
#include "core/rowset.h"
#include <QHash>
#include <QVariant>
#include <functional>

class QFont;
class QPainter;
class QRectF;

struct ReportData {
    QHash<QString, RowSet> dataSets;
    QHash<QString, QVariant> variables;
    // A picture between the title and the table (a chart), painted into its box with the report's
    // font; none when empty.
    std::function<void(QPainter &, const QRectF &, const QFont &)> figure;
    double figureHeightMm = 0;

    void setDataSet(const QString &name, const RowSet &rows) { dataSets.insert(name, rows); }
    void setVariable(const QString &name, const QVariant &value) { variables.insert(name, value); }
};

// Expands the bracketed names of a report text. row is the data set row for field references
// (-1: the first row); page and pages are 1-based page numbers, 0 when unknown.
namespace ReportExpressions {
QString expand(const QString &text, const ReportData &data, int row, int page, int pages);
// A value as a report shows it: dates as YYYY-MM-DD, numbers in the general format or with
// `decimals` places (rounded as Decimals::fixed does everywhere else).
QString format(const QVariant &value, int decimals = -1);
// The total of a field over every row as a stored value (the binary noise of the additions
// dropped, every decimal an amount can have kept), so column totals and [SUM(...)] agree with
// each other and with the grids' footers.
double sum(const RowSet &rows, const QString &field);
}
