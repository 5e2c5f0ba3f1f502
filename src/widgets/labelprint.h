// Labels for the items chosen in a list: which rows get one, how many copies of each, and the
// rows handed to the label report (one row per label sheet entry, repeated for its copies).
#pragma once
#include "core/rowset.h"
#include <QVariantMap>
#include <functional>

class DataGrid;
class QWidget;

namespace LabelPrint {
struct Kind {
    QString noun;        // what the list holds, in the question: "物料", "设备"
    QString reportName;  // the label report
    QStringList fields;  // the columns of the label rows
    // One label's values, in the order of fields, for row r of the list.
    std::function<QVariantList(const RowSet &list, int r)> label;
};

// "打印标签": the selected rows of grid (asking whether to take every listed row when only one
// is selected), the copies, then the print window. Nothing is printed when either is cancelled.
void print(QWidget *parent, const DataGrid &grid, const Kind &kind, const QVariantMap &variables);

// The most labels one print run makes (copies included).
constexpr int MaxLabels = 10000;

// The rows the report gets: the label of each chosen row, copies times in a row.
RowSet labelRows(const RowSet &list, const QList<int> &chosen, int copies, const Kind &kind);

// The copies dialog "每个标签打印份数："; 0 when cancelled.
int askCopies(QWidget *parent);
// Answers the copies dialog instead of showing it (tests); an empty responder restores the dialog.
using CopiesResponder = std::function<int()>;
void setCopiesResponder(CopiesResponder responder);

QString allQuestion(const QString &noun);
QString emptyListMessage(const QString &noun);
}
