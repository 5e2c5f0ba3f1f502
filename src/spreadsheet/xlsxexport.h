// Writes one table to an .xlsx file: a title row, the rows, and an optional footer row.
// Numbers (int, double) are written as numbers, QDate as dates, everything else as text.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace XlsxExport {
struct Table {
    QStringList titles;
    QList<QVariantList> rows;
    QVariantList footer;  // empty: no footer row
};

// Writes the table to path, replacing any file there only once the new one is complete.
// Returns an empty text on success, else a message for the user.
QString write(const QString &path, const Table &table);

// The column width (in Excel's character units) that shows text whole: wide characters such
// as Chinese count two.
double widthOf(const QString &text);
}
