/*
 * Builds the reading error messages, the CellSink's storing, progress and finishing, and
 * Worksheet's entry points and lookups. read() checks the file and opens it. readFile() then picks
 * a reader by the file's first bytes, and only for text by the suffix. Every reader fills one
 * CellSink, whose finish() sorts and removes duplicates only when cells arrived out of order. A
 * Worksheet keeps its cells in a vector ordered by row and then column, which cell(),
 * columnCount() and set() search by binary search.
 */
#include "spreadsheetreader.h"
#include "spreadsheetformats.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QBuffer>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace SpreadsheetFormats {
namespace {
// Paths in messages use the platform's own separators.
QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// "文件“…”" for a file, "文件" for text that came from elsewhere (Worksheet::fromCsv).
QString fileNamed(const QString &path)
{
    return path.isEmpty() ? QStringLiteral("文件") : QStringLiteral("文件“%1”").arg(shown(path));
}
}

SpreadsheetError damaged(const QString &path)
{
    return SpreadsheetError(QStringLiteral("%1已损坏或不是完整的电子表格，无法读取。").arg(fileNamed(path)));
}

SpreadsheetError passwordProtected(const QString &path)
{
    return SpreadsheetError(
        QStringLiteral("%1设有密码保护，无法读取。请在电子表格程序中取消密码并保存后再读取。").arg(fileNamed(path)));
}

SpreadsheetError notASpreadsheet(const QString &path)
{
    return SpreadsheetError(QStringLiteral("%1不是可以读取的电子表格（.xls、.xlsx 或 .csv 文件）。").arg(fileNamed(path)));
}

SpreadsheetError noWorksheet(const QString &path)
{
    return SpreadsheetError(QStringLiteral("%1中没有工作表。").arg(fileNamed(path)));
}

SpreadsheetError tooManyCells(const QString &path)
{
    return SpreadsheetError(QStringLiteral("%1的单元格超过 %2 个，无法读取。").arg(fileNamed(path)).arg(Worksheet::MaxCells));
}

SpreadsheetError tooMuchText(const QString &path)
{
    return SpreadsheetError(QStringLiteral("%1中的文字超过 %2 个字符，无法读取。")
                                .arg(fileNamed(path))
                                .arg(Worksheet::MaxTextCharacters));
}

SpreadsheetError tooLarge(const QString &path)
{
    return SpreadsheetError(
        QStringLiteral("%1太大（超过 %2 MB），无法读取。").arg(fileNamed(path)).arg(Worksheet::MaxFileBytes / (1024 * 1024)));
}

SpreadsheetError unpacksTooLarge(const QString &path)
{
    return SpreadsheetError(QStringLiteral("%1解压后太大，不是可以读取的电子表格。").arg(fileNamed(path)));
}

SpreadsheetError sheetTooLarge(const QString &path)
{
    return SpreadsheetError(QStringLiteral("%1的工作表范围太大，无法读取。").arg(fileNamed(path)));
}

SpreadsheetError unclosedQuote(const QString &path, int row)
{
    return SpreadsheetError(QStringLiteral("%1第 %2 行的引号没有结束（缺少与之配对的引号），无法读取。请改正后重新读取。")
                                .arg(fileNamed(path))
                                .arg(row));
}

// Cells with a row or column below 1 are dropped. Any cell that is not strictly after the previous
// one clears m_inOrder, so finish() sorts only when a reader wrote out of order.
void CellSink::store(int row, int column, SpreadsheetCell cell)
{
    if (row < 1 || column < 1)
        return;
    if (!m_cells.empty()) {
        const auto &last = m_cells.back();
        if (row < last.row || (row == last.row && column <= last.column))
            m_inOrder = false;
    }
    m_cells.push_back({row, column, std::move(cell)});
}

// Cancellation is checked on every call, even without a progress callback. The callback fires only
// when the permille changes, so readers may call this per chunk or per row; for example, 512 KiB
// done of 2 MiB gives 250.
void CellSink::progress(qint64 done, qint64 total)
{
    checkCancelled();
    if (!m_control.progress || total <= 0)
        return;
    const int permille = int(std::clamp<qint64>(done * 1000 / total, 0, 1000));
    if (permille != m_permille) {
        m_permille = permille;
        m_control.progress(permille);
    }
}

// The stable sort keeps the write order among cells at one place, so the last entry of each run is
// the last one written. Kept entries move forward in place and the tail is erased; for example,
// (1,1,"a") then (1,1,"b") keeps "b".
Worksheet CellSink::finish(std::optional<TextFileReading> textFile)
{
    Worksheet sheet;
    if (!m_inOrder) {
        auto before = [](const Worksheet::Entry &a, const Worksheet::Entry &b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        };
        std::stable_sort(m_cells.begin(), m_cells.end(), before);
        // Of cells at one place, the last written stands: keep the last of each run.
        auto out = m_cells.begin();
        for (auto it = m_cells.begin(); it != m_cells.end(); ++it) {
            auto next = it + 1;
            if (next != m_cells.end() && next->row == it->row && next->column == it->column)
                continue;
            if (out != it)
                *out = std::move(*it);
            ++out;
        }
        m_cells.erase(out, m_cells.end());
    }
    sheet.m_cells = std::move(m_cells);
    sheet.m_textFile = textFile;
    return sheet;
}
}

namespace {
// Returned by reference for every cell that is not stored, so it has static lifetime.
const SpreadsheetCell EmptyCell;

// A head shorter than the signature never matches.
bool startsWith(const QByteArray &head, const char *magic, int length)
{
    return head.size() >= length && memcmp(head.constData(), magic, length) == 0;
}

// Only NUL, tab, line feed and carriage return have their own names; every other control character
// gets the general name.
QString controlCharacterName(QChar c)
{
    switch (c.unicode()) {
    case 0x00: return QStringLiteral("空字符");
    case 0x09: return QStringLiteral("制表符");
    case 0x0A: return QStringLiteral("换行符");
    case 0x0D: return QStringLiteral("回车符");
    default: return QStringLiteral("控制字符");
    }
}

bool before(int row, int column, int otherRow, int otherColumn)
{
    return row != otherRow ? row < otherRow : column < otherColumn;
}
}

// The empty path makes every message say "文件" without a name. The size is checked before the bytes
// are copied into a buffer for QBuffer. The encoding is passed on as given, so Automatic lets
// readCsv guess.
Worksheet Worksheet::fromCsv(const QByteArray &bytes, TextEncoding encoding)
{
    if (bytes.size() > MaxFileBytes)
        throw SpreadsheetFormats::tooLarge({});
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    ReadControl control;
    control.encoding = encoding;
    SpreadsheetFormats::CellSink sink({}, control);
    const TextFileReading reading = SpreadsheetFormats::readCsv(buffer, data.size(), sink);
    return sink.finish(reading);
}

// A missing file and a file that cannot be opened get separate messages; the second carries
// QFile's error text.
Worksheet Worksheet::read(const QString &path, const ReadControl &control)
{
    QFile file(path);
    if (!file.exists())
        throw SpreadsheetError(QStringLiteral("找不到文件“%1”。").arg(QDir::toNativeSeparators(path)));
    if (!file.open(QIODevice::ReadOnly))
        throw SpreadsheetError(QStringLiteral("文件“%1”无法打开：%2")
                                   .arg(QDir::toNativeSeparators(path), file.errorString()));
    return readFile(file, path, control);
}

// The signatures win over the suffix, so a renamed archive or compound file still goes to its real
// reader; those readers work from the sink's path, so the file is closed first. Text is chosen by
// suffix only, and the file is rewound because the 8 signature bytes were consumed. An .xls or
// .xlsx suffix without its signature counts as damaged, and any other file is refused. The size
// bound is checked in each branch before reading.
Worksheet Worksheet::readFile(QFile &file, const QString &path, const ReadControl &control)
{
    using namespace SpreadsheetFormats;
    const QByteArray head = file.read(8);
    const QString suffix = QFileInfo(path).suffix().toLower();
    const qint64 size = file.size();
    CellSink sink(path, control);
    if (startsWith(head, "PK\x03\x04", 4) || startsWith(head, "PK\x05\x06", 4)) {
        file.close();
        if (size > MaxFileBytes)
            throw tooLarge(path);
        readXlsx(sink);
    } else if (startsWith(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
        file.close();
        // An .xlsx saved with a password is an Office compound file holding the encrypted package.
        if (suffix == "xlsx")
            throw passwordProtected(path);
        if (size > MaxFileBytes)
            throw tooLarge(path);
        readXls(sink);
    } else if (suffix == "csv" || suffix == "txt") {
        if (size > MaxFileBytes)
            throw tooLarge(path);
        file.seek(0);
        return sink.finish(readCsv(file, size, sink));
    } else if (suffix == "xls" || suffix == "xlsx") {
        throw damaged(path);
    } else {
        throw notASpreadsheet(path);
    }
    return sink.finish();
}

// Needs m_cells ordered by row and then column, which finish() and set() keep.
const SpreadsheetCell &Worksheet::cell(int row, int column) const
{
    const auto it = std::lower_bound(m_cells.begin(), m_cells.end(), std::pair(row, column),
                                     [](const Entry &e, const std::pair<int, int> &at) {
                                         return before(e.row, e.column, at.first, at.second);
                                     });
    if (it == m_cells.end() || it->row != row || it->column != column)
        return EmptyCell;
    return it->cell;
}

// Returns the highest column used in rows first to last inclusive, or 0 when none is used. The
// scan starts at row first's entries and stops at the first entry past last.
int Worksheet::columnCount(int first, int last) const
{
    int columns = 0;
    auto it = std::lower_bound(m_cells.begin(), m_cells.end(), first, [](const Entry &e, int row) { return e.row < row; });
    for (; it != m_cells.end() && it->row <= last; ++it)
        columns = std::max(columns, it->column);
    return columns;
}

// Inserts at the ordered position that cell() relies on. Replacing an existing cell never throws;
// only adding one beyond MaxCells does.
void Worksheet::set(int row, int column, SpreadsheetCell cell)
{
    if (row < 1 || column < 1)
        return;
    const auto it = std::lower_bound(m_cells.begin(), m_cells.end(), std::pair(row, column),
                                     [](const Entry &e, const std::pair<int, int> &at) {
                                         return before(e.row, e.column, at.first, at.second);
                                     });
    if (it != m_cells.end() && it->row == row && it->column == column) {
        it->cell = std::move(cell);
        return;
    }
    if (m_cells.size() >= size_t(MaxCells))
        throw TooManyCells();
    m_cells.insert(it, {row, column, std::move(cell)});
}

// The value == 0 test also catches -0.0, which would otherwise print as "-0". Other values print
// with 15 significant digits, so 0.1 + 0.2 prints as 0.3.
QString Worksheet::numberText(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    // A finance number or code typed as a number comes back as a double: 1234567890, never 1.23456789e+09.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e21)
        return QString::number(value, 'f', 0);
    return QString::number(value, 'g', 15);
}

// Commas are removed only when they group three digits after one to three leading digits:
// "1,234,567.5" gives 1234567.5, while "12,34" keeps its comma and fails. Infinite and NaN results
// count as failure, and a failure returns 0.
double Worksheet::parseNumber(const QString &text, bool *ok)
{
    static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
    QString t = text.trimmed();
    if (grouped.match(t).hasMatch())
        t.remove(',');
    bool converted = false;
    const double value = t.toDouble(&converted);
    converted = converted && std::isfinite(value);
    if (ok)
        *ok = converted;
    return converted ? value : 0;
}

// Valid surrogate pairs are skipped whole. The first lone surrogate or control character (tab and
// line breaks included) is reported as its code, padded to four hex digits, followed by a name;
// for example, a tab gives "U+0009 制表符". An empty result means none was found.
QString Worksheet::forbiddenCharacterIn(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (!c.isSurrogate() && c.category() != QChar::Other_Control)
            continue;
        const QString code = QStringLiteral("U+%1").arg(QString::number(c.unicode(), 16).toUpper(), 4, QChar('0'));
        return code + ' ' + (c.isSurrogate() ? QStringLiteral("无效字符") : controlCharacterName(c));
    }
    return {};
}

// Booleans read their stored number as TRUE or FALSE, and numbers go through numberText.
QString Worksheet::text(int row, int column) const
{
    const SpreadsheetCell &c = cell(row, column);
    switch (c.kind) {
    case SpreadsheetCell::Kind::Empty: return {};
    case SpreadsheetCell::Kind::Text: return c.text;
    case SpreadsheetCell::Kind::Number: return numberText(c.number);
    case SpreadsheetCell::Kind::Boolean: return c.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    }
    return {};
}

// ok stays true for empty, numeric and boolean cells and for blank text; only non-blank text that
// parseNumber rejects sets it false, and the result is then 0.
double Worksheet::number(int row, int column, bool *ok) const
{
    const SpreadsheetCell &c = cell(row, column);
    if (ok)
        *ok = true;
    switch (c.kind) {
    case SpreadsheetCell::Kind::Empty: return 0;
    case SpreadsheetCell::Kind::Number:
    case SpreadsheetCell::Kind::Boolean: return c.number;
    case SpreadsheetCell::Kind::Text:
        if (c.text.trimmed().isEmpty())
            return 0;
        return parseNumber(c.text, ok);
    }
    return 0;
}
