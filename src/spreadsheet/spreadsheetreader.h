// Reading the first worksheet of a .xls, .xlsx or .csv file into memory, cell by cell, for imports.
#pragma once
#include <QString>
#include <map>

class QFile;
#include <stdexcept>

// A file that cannot be read as a spreadsheet: the message names the file and says why, in words
// the user can act on (damaged, password-protected, not a spreadsheet).
class SpreadsheetError : public std::runtime_error {
public:
    explicit SpreadsheetError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// A sheet holding more cells than the reader keeps in memory.
class TooManyCells : public SpreadsheetError {
public:
    TooManyCells() : SpreadsheetError(QStringLiteral("电子表格的单元格太多，无法读取。")) {}
};

struct SpreadsheetCell {
    enum class Kind { Empty, Text, Number, Boolean };
    Kind kind = Kind::Empty;
    QString text;       // Text
    double number = 0;  // Number; Boolean as 1 or 0
};

// The cells of one worksheet. Rows and columns count from 1, as a spreadsheet shows them; a cell
// outside what the file holds is empty.
class Worksheet {
public:
    // Reads the first worksheet of the file; the kind is told by the content (a zip archive, an
    // Office compound file, or text for .csv/.txt), not by the name. Throws SpreadsheetError.
    static Worksheet read(const QString &path);
    // Reads comma- or tab-separated text; `bytes` are UTF-8 when valid as such, else GBK.
    static Worksheet fromCsv(const QByteArray &bytes);

    // The highest row number holding a cell (0 for an empty sheet).
    int rowCount() const { return m_rows.empty() ? 0 : m_rows.rbegin()->first; }
    const SpreadsheetCell &cell(int row, int column) const;
    // The cell as text: a whole number without ".0" or exponent (1234567890), other numbers with
    // up to 15 significant digits, booleans as TRUE/FALSE, an empty cell as "".
    QString text(int row, int column) const;
    // The cell as a number: an empty cell is 0; text is read as a number when it is one (a number
    // stored as text, blanks and thousands separators allowed). `ok` is false for other text.
    double number(int row, int column, bool *ok = nullptr) const;

    // Throws TooManyCells past MaxCells: a small hostile file must not take all memory.
    void set(int row, int column, SpreadsheetCell cell);
    static constexpr int MaxCells = 1'000'000;

    // The text form of a number cell, shared by every format.
    static QString numberText(double value);
    // A number typed as text ("1,234.50", " 42 "); `ok` false when it is none.
    static double parseNumber(const QString &text, bool *ok);

private:
    static Worksheet readFile(QFile &file, const QString &path);
    // Sparse: a cell far to the right costs no room for the empty ones before it.
    std::map<int, std::map<int, SpreadsheetCell>> m_rows;
    int m_cellCount = 0;
};
