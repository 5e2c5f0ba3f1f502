// karvel-xls-reader FILE: writes the cells of the first worksheet of an .xls file to standard
// output (see xlsframes.h). FreeXL runs here, in a process of its own under the limits its
// caller sets, so a damaged file that makes it crash or run away costs only this process.
#include "xlsframes.h"
#include <freexl.h>
#include <cstdio>
#include <cstring>
#include <string>

// Whether an allocation failed (under the memory limit the caller sets): FreeXL does not always
// say so itself. The program's own allocation functions stand in for the C library's, whose
// real ones glibc exports under these names.
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
}

namespace {
bool outOfMemory = false;

void *noted(void *pointer, size_t size)
{
    if (!pointer && size != 0)
        outOfMemory = true;
    return pointer;
}
}

extern "C" {
void *malloc(size_t size)
{
    return noted(__libc_malloc(size), size);
}
void *calloc(size_t count, size_t size)
{
    return noted(__libc_calloc(count, size), count * size);
}
void *realloc(void *pointer, size_t size)
{
    return noted(__libc_realloc(pointer, size), size);
}
}

namespace {
class Output {
public:
    void u8(std::uint8_t v) { m_bytes.push_back(char(v)); }
    void u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(char((v >> (8 * i)) & 0xFF));
    }
    void f64(double v)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 8; ++i)
            m_bytes.push_back(char((bits >> (8 * i)) & 0xFF));
    }
    void bytes(const char *data, std::size_t size) { m_bytes.append(data, size); }
    // Writes what is gathered; false when the reader of the output has gone.
    bool flush()
    {
        const bool written = std::fwrite(m_bytes.data(), 1, m_bytes.size(), stdout) == m_bytes.size();
        m_bytes.clear();
        return written && std::fflush(stdout) == 0;
    }
    std::size_t size() const { return m_bytes.size(); }

private:
    std::string m_bytes;
};

int refuse(Output &out, XlsFrames::Reason reason)
{
    out.u8(XlsFrames::Refusal);
    out.u8(reason);
    return out.flush() ? 0 : 1;
}

struct Handle {
    const void *handle = nullptr;
    ~Handle() { freexl_close(handle); }  // wanted even when opening failed
};

int read(const char *path, Output &out)
{
    Handle h;
    const void *&handle = h.handle;
    const int opened = freexl_open(path, &handle);
    // FreeXL keeps a place for every cell of the sheet's range, empty or not, and takes it when
    // it opens the file; past the memory its caller allows, it may still report success with a
    // handle that then answers nothing. Either way the allocation that failed tells why.
    if (opened == FREEXL_BIFF_WORKBOOK_NOT_FOUND)
        return refuse(out, XlsFrames::NotASpreadsheet);  // an Office compound file of another kind (a .doc)
    if (opened != FREEXL_OK)
        return refuse(out, outOfMemory ? XlsFrames::TooLarge : XlsFrames::Damaged);
    unsigned int info = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        return refuse(out, XlsFrames::PasswordProtected);
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK || info == 0)
        return refuse(out, outOfMemory ? XlsFrames::TooLarge : XlsFrames::NoWorksheet);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK || rows > XlsFrames::MaxRow ||
        columns > XlsFrames::MaxColumn)
        return refuse(out, outOfMemory ? XlsFrames::TooLarge : XlsFrames::Damaged);

    std::uint32_t cells = 0;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK)
                return refuse(out, XlsFrames::Damaged);
            switch (value.type) {
            case FREEXL_CELL_INT:
            case FREEXL_CELL_DOUBLE:
                out.u8(XlsFrames::Number);
                out.u32(r + 1);
                out.u32(c + 1u);
                out.f64(value.type == FREEXL_CELL_INT ? double(value.value.int_value) : value.value.double_value);
                ++cells;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: {
                // Dates come as text; an empty text is no value.
                const char *text = value.value.text_value;
                const std::size_t size = text ? std::strlen(text) : 0;
                if (size == 0)
                    break;
                if (size > XlsFrames::MaxTextBytes)
                    return refuse(out, XlsFrames::Damaged);
                out.u8(XlsFrames::Text);
                out.u32(r + 1);
                out.u32(c + 1u);
                out.u32(std::uint32_t(size));
                out.bytes(text, size);
                ++cells;
                break;
            }
            default:
                break;
            }
            if (out.size() >= 65536 && !out.flush())
                return 1;
        }
        if ((r & 0xFF) == 0xFF || r + 1 == rows) {
            out.u8(XlsFrames::Progress);
            out.u32(r + 1);
            out.u32(rows);
        }
    }
    out.u8(XlsFrames::End);
    out.u32(cells);
    return out.flush() ? 0 : 1;
}
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: karvel-xls-reader FILE.xls\n", stderr);
        return 2;
    }
    Output out;
    return read(argv[1], out);
}
