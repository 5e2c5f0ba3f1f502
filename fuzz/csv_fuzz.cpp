// Comma- and tab-separated text in any encoding, read as each encoding a user may choose.
#include "fuzzfile.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (TextEncoding encoding : {TextEncoding::Automatic, TextEncoding::Utf8, TextEncoding::Gbk}) {
        try {
            Fuzz::use(Worksheet::fromCsv(bytes, encoding));
        } catch (const SpreadsheetError &) {
        }
    }
    return 0;
}
