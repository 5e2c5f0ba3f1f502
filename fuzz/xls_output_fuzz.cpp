// The output of the .xls reader process as it arrives, in pieces of any size: a reader gone wrong
// may write anything, and this side must turn it into cells or a message.
#include "spreadsheet/spreadsheetformats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const qsizetype piece = 1 + data[0];  // the first byte says how the output arrives
    ReadControl control;
    SpreadsheetFormats::CellSink sink(QStringLiteral("book.xls"), control);
    SpreadsheetFormats::XlsReaderOutput output(sink);
    try {
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            output.feed(bytes.mid(at, piece));
        output.finish();
        const Worksheet sheet = sink.finish();
        for (int row = 1; row <= std::min(sheet.rowCount(), 100); ++row)
            sheet.text(row, 1);
    } catch (const SpreadsheetError &) {
    }
    return 0;
}
