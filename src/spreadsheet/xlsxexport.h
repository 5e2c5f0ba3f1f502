// Writes one table to an .xlsx file: a title row, the rows, and an optional footer row.
// Numbers are written as numbers (with the decimals their column shows), dates as dates, everything
// else as text. Rows are streamed to the file one after another (the library's constant-memory
// mode), so a table of any length costs the memory of a row, not of the sheet.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace XlsxExport {
struct Column {
    QString title;
    int decimals = -1;  // numbers in it are shown with at most this many decimals; -1: as they come
};

// Where the rows come from. value() gives a cell as it is to be written: a number, a QDate or a
// text; a null value leaves the cell empty. Rows are asked for in order, each once.
class Rows {
public:
    virtual ~Rows() = default;
    virtual int count() const = 0;
    virtual QVariant value(int row, int column) const = 0;
    virtual QVariantList footer() const { return {}; }  // empty: no footer row
};

// Told now and then how many rows are written of the total; returning false stops the export.
using Progress = std::function<bool(int done, int total)>;

struct Result {
    enum class Status { Written, Cancelled, Failed };
    Status status = Status::Written;
    QString message;  // for Failed: what to tell the user
    bool written() const { return status == Status::Written; }
};

// Writes the rows to path. The file is built beside its place and renamed in when complete: a
// failed or cancelled export leaves no file of its own, and an old file of that name whole.
Result write(const QString &path, const QList<Column> &columns, const Rows &rows, const Progress &progress = {});

// A table held in memory, for small exports: titles, rows and footer as values.
struct Table {
    QStringList titles;
    QList<QVariantList> rows;
    QVariantList footer;  // empty: no footer row
};

// Writes the table. Returns an empty text on
// success, else a message for the user.
QString write(const QString &path, const Table &table);

// The number format that shows at most `decimals` places: at least two, as money is written, and
// every further one the column can have ("0.00##" for four).
QString numberFormat(int decimals);

// The column width (in Excel's character units) that shows text whole: wide characters such
// as Chinese count two.
double widthOf(QStringView text);
}
