// .xls workbooks through FreeXL.
#include "spreadsheetformats.h"
#include <QFile>
#include <freexl.h>
#include <memory>

namespace SpreadsheetFormats {
namespace {
struct FreeXlClose {
    void operator()(const void *handle) const { freexl_close(handle); }
};
}

void readXls(const QString &path, Worksheet &sheet)
{
    const void *raw = nullptr;
    const int opened = freexl_open(QFile::encodeName(path).constData(), &raw);
    // FreeXL wants its handle closed even when opening failed.
    std::unique_ptr<const void, FreeXlClose> handle(raw);
    if (opened == FREEXL_BIFF_WORKBOOK_NOT_FOUND)
        throw notASpreadsheet(path);  // an Office compound file of another kind (a .doc, a .msg)
    if (opened != FREEXL_OK)
        throw damaged(path);

    unsigned int info = 0;
    if (freexl_get_info(raw, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        throw passwordProtected(path);
    if (freexl_get_info(raw, FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK || info == 0)
        throw noWorksheet(path);
    if (freexl_select_active_worksheet(raw, 0) != FREEXL_OK)
        throw damaged(path);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(raw, &rows, &columns) != FREEXL_OK)
        throw damaged(path);

    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(raw, r, c, &value) != FREEXL_OK)
                throw damaged(path);
            SpreadsheetCell cell;
            switch (value.type) {
            case FREEXL_CELL_INT:
                cell = {SpreadsheetCell::Kind::Number, {}, double(value.value.int_value)};
                break;
            case FREEXL_CELL_DOUBLE:
                cell = {SpreadsheetCell::Kind::Number, {}, value.value.double_value};
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                if (value.value.text_value && *value.value.text_value)
                    cell = {SpreadsheetCell::Kind::Text, QString::fromUtf8(value.value.text_value), 0};
                break;
            default:
                continue;
            }
            if (cell.kind != SpreadsheetCell::Kind::Empty)
                sheet.set(int(r) + 1, int(c) + 1, std::move(cell));
        }
    }
}
}
