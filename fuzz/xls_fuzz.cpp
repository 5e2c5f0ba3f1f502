// .xls files, read through the reader process as the program reads them: whatever the file does
// to FreeXL there (crash, memory, time), this side gets cells or a message.
#include "fuzzfile.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::read(Fuzz::write(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), "xls"));
    return 0;
}
