#include "xlsxexport.h"
#include "core/dberror.h"
#include "core/partialfile.h"
#include "core/rowset.h"
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QVector>
#include <xlsxwriter.h>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace XlsxExport {

double widthOf(QStringView text)
{
    double width = 0;
    for (const QChar c : text)
        width += c.unicode() >= 0x2E80 ? 2 : 1;
    return width;
}

QString numberFormat(int decimals)
{
    if (decimals <= 0)
        return QStringLiteral("0");
    return QStringLiteral("0.") + QString(std::min(decimals, 2), '0') + QString(std::max(decimals - 2, 0), '#');
}

namespace {

constexpr int DateWidth = 10;

// The formats of one sheet: per column for numbers, since each column carries its own decimals.
struct Formats {
    lxw_format *title = nullptr;
    lxw_format *date = nullptr;
    lxw_format *footer = nullptr;
    lxw_format *footerDate = nullptr;
    QVector<lxw_format *> numbers;        // per column; null: the general format
    QVector<lxw_format *> footerNumbers;  // per column
};

Formats makeFormats(lxw_workbook *book, const QList<Column> &columns)
{
    Formats f;
    f.title = workbook_add_format(book);
    format_set_bold(f.title);
    format_set_bottom(f.title, LXW_BORDER_THIN);
    f.date = workbook_add_format(book);
    format_set_num_format(f.date, "yyyy-mm-dd");
    f.footer = workbook_add_format(book);
    format_set_bold(f.footer);
    format_set_top(f.footer, LXW_BORDER_THIN);
    f.footerDate = workbook_add_format(book);
    format_set_bold(f.footerDate);
    format_set_top(f.footerDate, LXW_BORDER_THIN);
    format_set_num_format(f.footerDate, "yyyy-mm-dd");
    for (const Column &c : columns) {
        lxw_format *number = nullptr;
        lxw_format *footer = f.footer;
        if (c.decimals >= 0) {
            const QByteArray shown = numberFormat(c.decimals).toLatin1();
            number = workbook_add_format(book);
            format_set_num_format(number, shown.constData());
            footer = workbook_add_format(book);
            format_set_bold(footer);
            format_set_top(footer, LXW_BORDER_THIN);
            format_set_num_format(footer, shown.constData());
        }
        f.numbers << number;
        f.footerNumbers << footer;
    }
    return f;
}

// A cell made ready for the library: its kind, value and format, its text in the block's buffer.
struct PreparedCell {
    enum class Kind : unsigned char { Nothing, Blank, Text, Number, Date };
    Kind kind = Kind::Nothing;
    lxw_format *format = nullptr;
    double number = 0;
    lxw_datetime date{};
    size_t text = 0;  // where the text starts in the block's buffer
};

// Writes cells and keeps each column's widest shown text. Cells go in blocks: first every value of
// the block is made ready (the Qt side), then the block is handed to the library in one go, so
// neither side's code pushes the other's out of the processor's caches cell by cell.
class SheetWriter {
public:
    SheetWriter(lxw_workbook *book, lxw_worksheet *sheet, const QList<Column> &columns)
        : m_sheet(sheet), m_formats(makeFormats(book, columns)), m_widths(columns.size())
    {
        for (const Column &c : columns) {
            m_decimals << c.decimals;
            m_halfUnits << 0.5 * std::pow(10.0, -std::max(c.decimals, 2));
        }
    }

    lxw_error title(lxw_col_t col, const QString &text)
    {
        widen(col, widthOf(text));
        return worksheet_write_string(m_sheet, 0, col, text.toUtf8().constData(), m_formats.title);
    }

    // Starts a block: the texts of the one before are no longer needed.
    void startBlock() { m_textUsed = 0; }
    size_t blockText() const { return m_textUsed; }

    PreparedCell prepare(lxw_col_t col, const QVariant &v, bool footer)
    {
        PreparedCell cell;
        lxw_format *plain = footer ? m_formats.footer : nullptr;
        // The kind is asked once: a null text or date writes as nothing below, as an empty one does.
        const int type = v.typeId();
        if (type == QMetaType::UnknownType)
            return blank(plain);
        if (RowSet::isNumberType(type)) {
            if (v.isNull())
                return blank(plain);
            const double d = type == QMetaType::Double ? *static_cast<const double *>(v.constData()) : v.toDouble();
            // A sheet has no cell for "not a number"; such a value is left empty rather than spoil the file.
            if (!std::isfinite(d))
                return blank(plain);
            widen(col, numberWidth(d, col));
            cell.kind = PreparedCell::Kind::Number;
            cell.number = d;
            cell.format = footer ? m_formats.footerNumbers[col] : m_formats.numbers[col];
            return cell;
        }
        if (type == QMetaType::QDate) {
            const QDate date = *static_cast<const QDate *>(v.constData());
            int year = 0, month = 0, day = 0;
            date.getDate(&year, &month, &day);
            if (date.isValid() && year >= 1900) {
                widen(col, DateWidth);
                cell.kind = PreparedCell::Kind::Date;
                cell.date = {year, month, day, 0, 0, 0.0};
                cell.format = footer ? m_formats.footerDate : m_formats.date;
                return cell;
            }
            return text(col, date.toString(Qt::ISODate), plain);
        }
        if (type == QMetaType::QString)
            return text(col, *static_cast<const QString *>(v.constData()), plain);
        // A null of another kind (a boolean the server left empty) is no "false".
        if (v.isNull())
            return blank(plain);
        return text(col, v.toString(), plain);
    }

    lxw_error write(lxw_row_t row, lxw_col_t col, const PreparedCell &cell)
    {
        using Kind = PreparedCell::Kind;
        switch (cell.kind) {
        case Kind::Nothing: return LXW_NO_ERROR;
        case Kind::Blank: return worksheet_write_blank(m_sheet, row, col, cell.format);
        case Kind::Text: return worksheet_write_string(m_sheet, row, col, m_text.data() + cell.text, cell.format);
        case Kind::Number: return worksheet_write_number(m_sheet, row, col, cell.number, cell.format);
        case Kind::Date: {
            lxw_datetime date = cell.date;
            return worksheet_write_datetime(m_sheet, row, col, &date, cell.format);
        }
        }
        return LXW_NO_ERROR;
    }

    // Wide enough for the longest text, a little margin, and not absurdly wide for a long note.
    lxw_error finish()
    {
        lxw_error error = LXW_NO_ERROR;
        for (size_t c = 0; c < m_widths.size() && !error; ++c)
            error = worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), std::clamp(m_widths[c] + 2, 8.0, 60.0), nullptr);
        if (!error && !m_widths.empty())
            worksheet_freeze_panes(m_sheet, 1, 0);  // the titles stay in sight while scrolling
        return error;
    }

private:
    PreparedCell text(lxw_col_t col, QStringView text, lxw_format *format)
    {
        if (text.isEmpty())
            return blank(format);
        // A cell holds at most 32,767 characters; a longer note is cut rather than fail the whole export.
        constexpr qsizetype longestCell = 32767;
        if (text.size() > longestCell)
            text.truncate(text[longestCell - 1].isHighSurrogate() ? longestCell - 1 : longestCell);
        widen(col, widthOf(text));
        PreparedCell cell;
        cell.kind = PreparedCell::Kind::Text;
        cell.format = format;
        cell.text = m_textUsed;
        // The buffer only grows (doubling), so a text is encoded straight into it without clearing room first.
        const size_t needed = m_textUsed + size_t(m_encoder.requiredSpace(text.size())) + 1;
        if (m_text.size() < needed)
            m_text.resize(std::max(needed, 2 * m_text.size()));
        char *end = m_encoder.appendToBuffer(m_text.data() + cell.text, text);
        *end++ = '\0';
        m_textUsed = size_t(end - m_text.data());
        return cell;
    }
    static PreparedCell blank(lxw_format *format)
    {
        PreparedCell cell;
        if (format) {
            cell.kind = PreparedCell::Kind::Blank;
            cell.format = format;
        }
        return cell;
    }
    void widen(lxw_col_t col, double width)
    {
        if (col < m_widths.size())
            m_widths[col] = std::max(m_widths[col], width);
    }
    // The width of a number as its format shows it (with all the decimals the format may add, so a
    // sheet program never shows "####"): counted, not written out, as it is asked for every number cell.
    double numberWidth(double d, lxw_col_t col) const
    {
        const int decimals = m_decimals[col];
        const double magnitude = std::fabs(d);
        const int sign = d < 0 ? 1 : 0;
        if (decimals >= 0 && magnitude < 1e15) {
            const int places = std::max(decimals, 2);
            // Half a unit of the last place is added, as the shown value may carry into a new digit.
            return sign + digitsOf(magnitude + m_halfUnits[col]) + 1 + places;
        }
        if (decimals < 0 && magnitude < 1e10 && d == std::trunc(d))
            return sign + digitsOf(magnitude);
        char text[352];  // the longest fixed form of a double with a few decimals
        const auto end = decimals >= 0
            ? std::to_chars(text, text + sizeof text, d, std::chars_format::fixed, std::max(decimals, 2)).ptr
            : std::to_chars(text, text + sizeof text, d, std::chars_format::general, 10).ptr;
        return double(end - text);
    }
    // The digits of the whole part of a value below 10^15 (at least one).
    static int digitsOf(double magnitude)
    {
        int digits = 1;
        for (double limit = 10; magnitude >= limit && digits < 16; limit *= 10)
            ++digits;
        return digits;
    }

    lxw_worksheet *m_sheet;
    Formats m_formats;
    std::vector<double> m_widths;
    QVector<int> m_decimals;  // per column; -1: the general format
    QVector<double> m_halfUnits;  // per column: half a unit of the last decimal shown
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    std::vector<char> m_text;  // the texts of the block, each ended by a nul
    size_t m_textUsed = 0;     // how much of m_text the block's texts take
};

class TableRows : public Rows {
public:
    explicit TableRows(const Table &table) : m_table(table) {}
    int count() const override { return int(m_table.rows.size()); }
    QVariant value(int row, int column) const override { return m_table.rows[row].value(column); }
    QVariantList footer() const override { return m_table.footer; }

private:
    const Table &m_table;
};

}  // namespace

Result write(const QString &path, const QList<Column> &columns, const Rows &rows, const Progress &progress)
{
    const QFileInfo target(path);
    const QString failed = QStringLiteral("无法写入文件“%1”").arg(QDir::toNativeSeparators(path));
    const auto failure = [](const QString &message) { return Result{Result::Status::Failed, message}; };
    if (!target.dir().exists())
        return failure(failed + QStringLiteral("：文件夹不存在。"));
    // The library writes only to a named file. Writing next to the target and renaming keeps an
    // old file whole when writing fails or is cancelled, and never leaves a half-written file under its name.
    PartialFile part;
    try {
        part.create(target.absolutePath());
    } catch (const DbError &) {
        // The user is told what to do about it, not the name of the file that was being built.
        return failure(failed + QStringLiteral("：无法在这个文件夹中建立文件，请选择另一个文件夹。"));
    }
    const QByteArray partName = QFile::encodeName(part.path());
    // Constant memory: each row goes to a temporary file once the next one starts, so the sheet is
    // never held whole; rows are written in order, as they come.
    // The rows wait in a temporary file in the target's folder (on its disk, never in a /tmp held in memory).
    QByteArray folder = QFile::encodeName(target.absolutePath());
    lxw_workbook_options options = {LXW_TRUE, folder.data(), LXW_FALSE};
    lxw_workbook *book = workbook_new_opt(partName.constData(), &options);
    if (!book)
        return failure(failed + QStringLiteral("。"));
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    if (!sheet) {
        lxw_workbook_free(book);
        return failure(failed + QStringLiteral("。"));
    }
    SheetWriter writer(book, sheet, columns);
    const int columnCount = int(columns.size());
    const int total = rows.count();
    lxw_error error = LXW_NO_ERROR;
    for (int c = 0; c < columnCount && !error; ++c)
        error = writer.title(lxw_col_t(c), columns[c].title);
    bool cancelled = false;
    // Asked every so many rows: often enough that 取消 answers at once, seldom enough to cost nothing.
    constexpr int ProgressStep = 1024;
    // A block is at most so many rows, and ends early once its texts reach a few megabytes (a
    // sheet of long notes), so the memory an export takes stays small for any table.
    constexpr int BlockRows = 256;
    constexpr size_t BlockText = 4 << 20;
    std::vector<PreparedCell> block(size_t(BlockRows) * size_t(std::max(columnCount, 1)));
    int nextProgress = 0;
    for (int first = 0; first < total && !error;) {
        if (first >= nextProgress) {
            if (progress && !progress(first, total)) {
                cancelled = true;
                break;
            }
            nextProgress = first + ProgressStep;
        }
        writer.startBlock();
        int last = first;
        for (size_t i = 0; last < total && last - first < BlockRows && writer.blockText() < BlockText; ++last)
            for (int c = 0; c < columnCount; ++c)
                block[i++] = writer.prepare(lxw_col_t(c), rows.value(last, c), false);
        for (int r = first, i = 0; r < last && !error; ++r)
            for (int c = 0; c < columnCount && !error; ++c)
                error = writer.write(lxw_row_t(r + 1), lxw_col_t(c), block[i++]);
        first = last;
    }
    const QVariantList footer = rows.footer();
    if (!footer.isEmpty() && !error && !cancelled) {
        writer.startBlock();
        for (int c = 0; c < columnCount; ++c)
            block[c] = writer.prepare(lxw_col_t(c), footer.value(c), true);
        for (int c = 0; c < columnCount && !error; ++c)
            error = writer.write(lxw_row_t(total + 1), lxw_col_t(c), block[c]);
    }
    if (!error && !cancelled)
        error = writer.finish();
    if (!error && !cancelled && progress && !progress(total, total))
        cancelled = true;
    if (cancelled) {
        // Nothing more is written: the book is let go without putting it together. Freeing it
        // leaves the sheet's temporary file of rows open (only putting the book together closes
        // it), so it is closed here, and the system removes it.
        if (sheet->optimize_tmpfile) {
            std::fclose(sheet->optimize_tmpfile);
            sheet->optimize_tmpfile = nullptr;
        }
        lxw_workbook_free(book);
        return {Result::Status::Cancelled, {}};
    }
    const lxw_error closed = workbook_close(book);  // frees the book whatever happened
    if (error != LXW_NO_ERROR || closed != LXW_NO_ERROR)
        return failure(failed + (error == LXW_ERROR_MEMORY_MALLOC_FAILED || closed == LXW_ERROR_MEMORY_MALLOC_FAILED
                                     ? QStringLiteral("：内存不足。")
                                     : QStringLiteral("：写入时出错，磁盘可能已满。")));
    // The export is handed on: readable as any other file the user saves, not private as it was built.
    QFile::setPermissions(part.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                           | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // One step that replaces an old file: it is never gone without the new one in its place.
    if (!part.moveTo(target.absoluteFilePath(), true))
        return failure(failed + QStringLiteral("：无法替换原有的文件，它可能正被其他程序打开。"));
    return {};
}

QString write(const QString &path, const Table &table)
{
    QList<Column> columns;
    for (const QString &title : table.titles)
        columns.append({title});
    return write(path, columns, TableRows(table)).message;
}

}  // namespace XlsxExport
