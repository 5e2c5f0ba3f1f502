#include "xlsxexport.h"
#include "core/rowset.h"
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cerrno>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <xlsxwriter.h>
#include <algorithm>

namespace XlsxExport {

double widthOf(const QString &text)
{
    double width = 0;
    for (const QChar c : text)
        width += c.unicode() >= 0x2E80 ? 2 : 1;
    return width;
}

namespace {

struct Formats {
    lxw_format *title = nullptr;
    lxw_format *date = nullptr;
    lxw_format *footer = nullptr;
    lxw_format *footerDate = nullptr;
};

bool isNumber(const QVariant &v)
{
    return RowSet::isNumberType(v.typeId());
}

// The text a value shows, for the width of its column.
QString shownText(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}

lxw_error writeCell(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t col, const QVariant &v, lxw_format *format,
                    lxw_format *dateFormat)
{
    if (v.isNull() || !v.isValid())
        return format ? worksheet_write_blank(sheet, row, col, format) : LXW_NO_ERROR;
    if (isNumber(v)) {
        // A sheet has no cell for "not a number"; such a value is left empty rather than spoil the file.
        if (!std::isfinite(v.toDouble()))
            return format ? worksheet_write_blank(sheet, row, col, format) : LXW_NO_ERROR;
        return worksheet_write_number(sheet, row, col, v.toDouble(), format);
    }
    if (v.typeId() == QMetaType::QDate && v.toDate().isValid() && v.toDate().year() >= 1900) {
        const QDate d = v.toDate();
        lxw_datetime dt = {d.year(), d.month(), d.day(), 0, 0, 0.0};
        return worksheet_write_datetime(sheet, row, col, &dt, dateFormat);
    }
    QString text = v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString();
    if (text.isEmpty())
        return format ? worksheet_write_blank(sheet, row, col, format) : LXW_NO_ERROR;
    // A cell holds at most 32,767 characters; a longer note is cut rather than fail the whole export.
    constexpr qsizetype longestCell = 32767;
    if (text.size() > longestCell)
        text.truncate(text[longestCell - 1].isHighSurrogate() ? longestCell - 1 : longestCell);
    return worksheet_write_string(sheet, row, col, text.toUtf8().constData(), format);
}

lxw_error writeTable(lxw_workbook *book, const Table &table)
{
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    if (!sheet)
        return LXW_ERROR_MEMORY_MALLOC_FAILED;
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

    const int columns = int(table.titles.size());
    QVector<double> widths(columns);
    const auto widen = [&](int c, const QVariant &v) {
        if (c < columns)
            widths[c] = std::max(widths[c], widthOf(shownText(v)));
    };
    lxw_error error = LXW_NO_ERROR;
    for (int c = 0; c < columns && !error; ++c) {
        error = worksheet_write_string(sheet, 0, lxw_col_t(c), table.titles[c].toUtf8().constData(), f.title);
        widen(c, table.titles[c]);
    }
    lxw_row_t row = 1;
    for (const QVariantList &values : table.rows) {
        for (int c = 0; c < columns && c < values.size() && !error; ++c) {
            error = writeCell(sheet, row, lxw_col_t(c), values[c], nullptr, f.date);
            widen(c, values[c]);
        }
        ++row;
    }
    if (!table.footer.isEmpty())
        for (int c = 0; c < columns && !error; ++c) {
            const QVariant v = table.footer.value(c);
            error = writeCell(sheet, row, lxw_col_t(c), v, f.footer, f.footerDate);
            widen(c, v);
        }
    // Wide enough for the longest text, a little margin, and not absurdly wide for a long note.
    for (int c = 0; c < columns && !error; ++c)
        error = worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::clamp(widths[c] + 2, 8.0, 60.0), nullptr);
    if (!error && columns > 0)
        worksheet_freeze_panes(sheet, 1, 0);  // the titles stay in sight while scrolling
    return error;
}

}  // namespace

QString write(const QString &path, const Table &table)
{
    const QFileInfo target(path);
    const QString failed = QStringLiteral("无法写入文件“%1”").arg(QDir::toNativeSeparators(path));
    if (!target.dir().exists())
        return failed + QStringLiteral("：文件夹不存在。");
    // The library writes only to a named file. Writing next to the target and renaming keeps an
    // old file whole when writing fails, and never leaves a half-written file under its name.
    QTemporaryFile part(target.dir().filePath(target.fileName() + QStringLiteral(".XXXXXX.part")));
    if (!part.open())
        return failed + QStringLiteral("：") + part.errorString();
    // A temporary file is private to its owner; the export is handed on, so it is readable as any
    // other file the user saves.
    part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser
                        | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // Asking the name first gives the file one on the disk before it is closed.
    const QByteArray partName = QFile::encodeName(part.fileName());
    part.close();
    lxw_workbook *book = workbook_new(partName.constData());
    if (!book)
        return failed + QStringLiteral("。");
    const lxw_error written = writeTable(book, table);
    const lxw_error closed = workbook_close(book);  // frees the book whatever happened
    if (written != LXW_NO_ERROR || closed != LXW_NO_ERROR)
        return failed + QStringLiteral("：%1。").arg(QString::fromUtf8(lxw_strerror(written ? written : closed)));
    // One step that replaces an old file: it is never gone without the new one in its place.
    if (std::rename(partName.constData(), QFile::encodeName(path).constData()) != 0)
        return failed + QStringLiteral("：") + QString::fromLocal8Bit(std::strerror(errno));
    part.setAutoRemove(false);
    return {};
}

}  // namespace XlsxExport
