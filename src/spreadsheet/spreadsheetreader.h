// Reading the first worksheet of a .xls, .xlsx or .csv file into memory, cell by cell, for imports.
#pragma once
#include <QString>
#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

class QFile;

// A file that cannot be read as a spreadsheet: the message names the file and says why, in words
// the user can act on (damaged, password-protected, not a spreadsheet, too large).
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

// The user stopped a reading: no message to show, nothing read.
class ReadingCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "reading cancelled"; }
};

// How the bytes of a text file (.csv, .txt) become characters.
enum class TextEncoding { Automatic, Utf8, Gbk };

// How a text file was read: the encoding used, whether it was told by the file itself (a byte-order
// mark) or guessed, and whether the characters it gives look wrong (bytes that are not text in that
// encoding, or characters a Chinese office's list hardly ever holds: kana, Hebrew, box drawing …),
// which is what a Big5, Shift-JIS or Western file read as GBK or UTF-8 looks like.
struct TextFileReading {
    TextEncoding encoding = TextEncoding::Utf8;
    bool markedInFile = false;
    bool doubtful = false;
};

// What a reading is asked for and how it reports: the encoding of a text file (Automatic guesses
// it), progress in thousandths, and a flag another thread sets to stop it (ReadingCancelled).
// Both callbacks run on the reading's thread.
struct ReadControl {
    TextEncoding encoding = TextEncoding::Automatic;
    std::function<void(int permille)> progress;
    const std::atomic_bool *cancelled = nullptr;
};

struct SpreadsheetCell {
    enum class Kind { Empty, Text, Number, Boolean };
    Kind kind = Kind::Empty;
    QString text;       // Text
    double number = 0;  // Number; Boolean as 1 or 0
};

namespace SpreadsheetFormats {
class CellSink;
}

// The cells of one worksheet. Rows and columns count from 1, as a spreadsheet shows them; a cell
// outside what the file holds is empty.
class Worksheet {
public:
    // Reads the first worksheet of the file; the kind is told by the content (a zip archive, an
    // Office compound file, or text for .csv/.txt), not by the name. Throws SpreadsheetError, or
    // ReadingCancelled when control.cancelled is set meanwhile.
    static Worksheet read(const QString &path, const ReadControl &control = {});
    // Reads comma- or tab-separated text (encoding as for a file). Throws SpreadsheetError.
    static Worksheet fromCsv(const QByteArray &bytes, TextEncoding encoding = TextEncoding::Automatic);

    // The highest row number holding a cell (0 for an empty sheet).
    int rowCount() const { return m_cells.empty() ? 0 : m_cells.back().row; }
    // The highest column number holding a cell in rows first to last.
    int columnCount(int first, int last) const;
    const SpreadsheetCell &cell(int row, int column) const;
    // The cell as text: a whole number without ".0" or exponent (1234567890), other numbers with
    // up to 15 significant digits, booleans as TRUE/FALSE, an empty cell as "".
    QString text(int row, int column) const;
    // The cell as a number: an empty cell is 0; text is read as a number when it is one (a number
    // stored as text, blanks and thousands separators allowed). `ok` is false for other text.
    double number(int row, int column, bool *ok = nullptr) const;
    // For a text file, how its bytes were read; nothing for a workbook (.xls, .xlsx).
    const std::optional<TextFileReading> &textFile() const { return m_textFile; }

    // Throws TooManyCells past MaxCells: a small hostile file must not take all memory.
    void set(int row, int column, SpreadsheetCell cell);
    // What one file may bring in: cells and shared strings together, and characters of text.
    // With the rows of the archive or text read piece by piece, these keep any file's reading
    // within about 200 MB.
    static constexpr int MaxCells = 1'000'000;
    static constexpr qint64 MaxTextCharacters = 16 * 1024 * 1024;
    // A larger file is refused before it is read.
    static constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;

    // The text form of a number cell, shared by every format.
    static QString numberText(double value);
    // A number typed as text ("1,234.50", " 42 "); `ok` false when it is none.
    static double parseNumber(const QString &text, bool *ok);
    // The first character of text an import must not store: a control character (line break,
    // tab, NUL, written in an .xlsx as _x000D_ and the like) or half of a surrogate pair, named
    // for a message ("U+000D 回车符"); empty when there is none.
    static QString forbiddenCharacterIn(const QString &text);

private:
    friend class SpreadsheetFormats::CellSink;
    static Worksheet readFile(QFile &file, const QString &path, const ReadControl &control);

    struct Entry {
        int row;
        int column;
        SpreadsheetCell cell;
    };
    // In row, then column order; only cells that hold something. A cell far to the right costs
    // no room for the empty ones before it.
    std::vector<Entry> m_cells;
    std::optional<TextFileReading> m_textFile;
};
