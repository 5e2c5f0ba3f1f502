// .xls workbooks through FreeXL.
#include "spreadsheetformats.h"
#include <QDataStream>
#include <QFile>
#include <freexl.h>
#include <cerrno>
#include <functional>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace SpreadsheetFormats {
namespace {
struct FreeXlClose {
    void operator()(const void *handle) const { freexl_close(handle); }
};
}

namespace {
using CellSink = std::function<void(int row, int column, SpreadsheetCell cell)>;

void readWithFreeXl(const QString &path, const CellSink &store)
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
                store(int(r) + 1, int(c) + 1, std::move(cell));
        }
    }
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The child's side: the cells, or the message of a refusal, into the pipe; never returns.
[[noreturn]] void readForParent(const QString &path, int fd)
{
    // A damaged file may make FreeXL ask for absurd amounts of memory: let that fail here.
    const rlimit memory{rlim_t(2) << 30, rlim_t(2) << 30};
    setrlimit(RLIMIT_AS, &memory);
    QByteArray out;
    {
        QDataStream stream(&out, QIODevice::WriteOnly);
        try {
            QByteArray cells;
            QDataStream cellStream(&cells, QIODevice::WriteOnly);
            int count = 0;
            readWithFreeXl(path, [&](int row, int column, SpreadsheetCell cell) {
                if (++count > Worksheet::MaxCells)
                    throw TooManyCells();
                cellStream << qint32(row) << qint32(column) << qint32(cell.kind) << cell.text << cell.number;
            });
            stream << true << qint32(count);
            out.append(cells);
        } catch (const SpreadsheetError &e) {
            stream << false << e.message();
        } catch (...) {
            ::_exit(3);
        }
    }
    ::_exit(writeAll(fd, out) ? 0 : 4);
}
}

// FreeXL crashes on some damaged files. It reads in a child process, so such a file costs the
// user a message naming it, never the program with whatever else was open in it.
void readXls(const QString &path, Worksheet &sheet)
{
    int fds[2];
    if (::pipe(fds) != 0)
        throw damaged(path);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw damaged(path);
    }
    if (child == 0) {
        ::close(fds[0]);
        readForParent(path, fds[1]);
    }
    ::close(fds[1]);
    QByteArray bytes;
    bool timedOut = false;
    char buffer[65536];
    for (;;) {
        pollfd wait{fds[0], POLLIN, 0};
        const int ready = ::poll(&wait, 1, 120000);  // a sheet anyone imports is read in seconds
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            timedOut = true;
            break;
        }
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    ::close(fds[0]);
    if (timedOut)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw damaged(path);

    QDataStream stream(bytes);
    bool read = false;
    stream >> read;
    if (!read) {
        QString message;
        stream >> message;
        if (message == TooManyCells().message())
            throw TooManyCells();
        throw SpreadsheetError(message);
    }
    qint32 count = 0;
    stream >> count;
    for (qint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        qint32 row = 0, column = 0, kind = 0;
        SpreadsheetCell cell;
        stream >> row >> column >> kind >> cell.text >> cell.number;
        cell.kind = SpreadsheetCell::Kind(kind);
        sheet.set(row, column, std::move(cell));
    }
    if (stream.status() != QDataStream::Ok)
        throw damaged(path);
}
}
