// .xls workbooks: FreeXL in the reader process karvel-xls-reader, its output read here.
#include "spreadsheetformats.h"
#include "xlsframes.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <cstring>
#include <sys/resource.h>

namespace SpreadsheetFormats {
namespace {
// FreeXL holds the whole workbook and a table of all places of the sheet's range, empty or not
// (16 bytes each); a sheet within the cell bound needs far less than this. Past it FreeXL's
// allocations fail and the reader says so.
constexpr rlim_t ReaderMemory = 256ull * 1024 * 1024;
constexpr rlim_t ReaderSeconds = 30;  // of processor time
// A sheet anyone imports is read in seconds; a reader still busy after this is stuck.
constexpr qint64 ReaderMilliseconds = 60 * 1000;

quint32 u32(const char *at)
{
    const auto *b = reinterpret_cast<const unsigned char *>(at);
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

double f64(const char *at)
{
    const quint64 bits = quint64(u32(at)) | quint64(u32(at + 4)) << 32;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Sets the reader process's limits between fork and exec: only async-signal-safe calls here.
void limitReader()
{
    const rlimit memory{ReaderMemory, ReaderMemory};
    setrlimit(RLIMIT_AS, &memory);
    const rlimit seconds{ReaderSeconds, ReaderSeconds};
    setrlimit(RLIMIT_CPU, &seconds);
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);   // a crash on a damaged file leaves no core file behind
    setrlimit(RLIMIT_FSIZE, &none);  // it writes no file
}
}

XlsReaderOutput::XlsReaderOutput(CellSink &sink) : m_sink(sink) {}

void XlsReaderOutput::feed(const QByteArray &bytes)
{
    m_pending.append(bytes);
    const char *data = m_pending.constData();
    const qsizetype size = m_pending.size();
    qsizetype at = 0;
    for (;;) {
        if (at >= size)
            break;
        if (m_ended)
            throw damaged(m_sink.path());  // nothing follows the end
        const char tag = data[at];
        const qsizetype left = size - at;
        qsizetype length = 0;
        switch (tag) {
        case XlsFrames::Number: length = 1 + 4 + 4 + 8; break;
        case XlsFrames::Text:
            if (left < 13)
                break;
            if (u32(data + at + 9) > XlsFrames::MaxTextBytes)
                throw damaged(m_sink.path());
            length = 13 + qsizetype(u32(data + at + 9));
            break;
        case XlsFrames::Progress: length = 1 + 4 + 4; break;
        case XlsFrames::Refusal: length = 1 + 1; break;
        case XlsFrames::End: length = 1 + 4; break;
        default: throw damaged(m_sink.path());
        }
        if (length == 0 || left < length)
            break;  // the rest of the record is still on its way
        take(data + at);
        at += length;
    }
    m_pending.remove(0, at);
}

void XlsReaderOutput::take(const char *record)
{
    const QString &path = m_sink.path();
    const char tag = record[0];
    if (tag == XlsFrames::Refusal) {
        switch (quint8(record[1])) {
        case XlsFrames::PasswordProtected: throw passwordProtected(path);
        case XlsFrames::NotASpreadsheet: throw notASpreadsheet(path);
        case XlsFrames::NoWorksheet: throw noWorksheet(path);
        case XlsFrames::TooLarge: throw sheetTooLarge(path);
        default: throw damaged(path);
        }
    }
    if (tag == XlsFrames::End) {
        if (u32(record + 1) != m_cells)
            throw damaged(path);
        m_ended = true;
        return;
    }
    if (tag == XlsFrames::Progress) {
        m_sink.progress(u32(record + 1), u32(record + 5));
        return;
    }
    const quint32 row = u32(record + 1), column = u32(record + 5);
    if (row < 1 || row > XlsFrames::MaxRow || column < 1 || column > XlsFrames::MaxColumn)
        throw damaged(path);
    m_sink.checkCancelled();
    m_sink.count();
    ++m_cells;
    if (tag == XlsFrames::Number) {
        m_sink.store(int(row), int(column), {SpreadsheetCell::Kind::Number, {}, f64(record + 9)});
    } else {
        const QString text = QString::fromUtf8(record + 13, qsizetype(u32(record + 9)));
        m_sink.holdText(text.size());
        m_sink.store(int(row), int(column), {SpreadsheetCell::Kind::Text, text, 0});
    }
}

void XlsReaderOutput::finish()
{
    if (!m_ended || !m_pending.isEmpty())
        throw damaged(m_sink.path());
}

QString xlsReaderProgram()
{
    const QString folder = QCoreApplication::applicationDirPath();
    for (const QString &candidate : {folder + "/karvel-xls-reader", folder + "/../karvel-xls-reader"}) {
        if (QFileInfo(candidate).isExecutable())
            return QDir::cleanPath(candidate);
    }
    return {};
}

// FreeXL crashes on some damaged files and may run away on others: it reads in a process of its
// own under limits, so such a file costs the user a message naming it, never the program with
// whatever else was open in it. A process that dies, runs past its time or writes anything out
// of the format gives the message of a damaged file.
void readXls(CellSink &sink)
{
    const QString &path = sink.path();
    const QString program = xlsReaderProgram();
    if (program.isEmpty())
        throw SpreadsheetError(
            QStringLiteral("找不到读取 .xls 文件的程序 karvel-xls-reader，无法读取文件“%1”。请重新安装本程序，或把文件另存为 .xlsx 后再读取。")
                .arg(QDir::toNativeSeparators(path)));
    QProcess process;
    process.setProgram(program);
    process.setArguments({path});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setChildProcessModifier(limitReader);
    struct Stop {
        QProcess &process;
        ~Stop()
        {
            if (process.state() != QProcess::NotRunning) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    } stop{process};
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(10000))
        throw damaged(path);

    XlsReaderOutput output(sink);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        sink.checkCancelled();
        if (clock.elapsed() > ReaderMilliseconds)
            throw damaged(path);
        process.waitForReadyRead(100);
        const QByteArray bytes = process.read(1024 * 1024);
        if (!bytes.isEmpty())
            output.feed(bytes);
        else if (process.state() == QProcess::NotRunning)
            break;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw damaged(path);
    output.finish();
}
}
