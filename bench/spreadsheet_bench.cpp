// Reads crafted and large spreadsheets and measures what each costs: the time, and the peak memory
// of the reading process (and of the .xls reader process it starts). Each file is read in a process
// of its own (this program again, with --read), so one peak does not hide another.
//
//   build/bench/spreadsheet_bench [--keep DIR]
//
// The files are written first (several hundred MB unpacked, a few MB on disk); --keep leaves them
// in DIR. The .xls cases need /usr/bin/python3 with xlwt (python3-xlwt) and are left out without.
#include "spreadsheet/spreadsheetreader.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <sys/resource.h>
#include <zip.h>

namespace {
// A part of repeated content, unpacked only as the archive is written: head, `count` units, tail.
struct Repeated {
    // The logical content is head, then unit repeated count times, then tail; a Repeated with only
    // head set carries fixed bytes.
    QByteArray head, unit, tail;
    qint64 count = 0;
    // Read cursor into the logical content: reset on open and advanced by each read.
    qint64 position = 0;
    // Length of the logical content, never stored whole: for the 9 million strings case it is the
    // head, plus 17 bytes × 9,000,000, plus the tail, about 153 MB.
    qint64 size() const { return head.size() + unit.size() * count + tail.size(); }
};

// libzip source callback over a Repeated. The source owns its state and deletes it on
// ZIP_SOURCE_FREE, so each Repeated handed in must come from new and must not be freed by the
// caller.
zip_int64_t repeatedSource(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *r = static_cast<Repeated *>(state);
    switch (command) {
    // Opening rewinds, so libzip can read the content again from its start.
    case ZIP_SOURCE_OPEN: r->position = 0; return 0;
    case ZIP_SOURCE_READ: {
        auto *out = static_cast<char *>(data);
        zip_uint64_t written = 0;
        // Fills the buffer across piece boundaries until it is full or the content ends. A return
        // of 0 at the end tells libzip there is no more data.
        while (written < length && r->position < r->size()) {
            // Finds the piece under the cursor. With head 10 bytes, unit 6 and count 3, position
            // 25 gives at 15, which is inside the 18 unit bytes, so the piece is the unit at
            // offset 15 % 6 = 3.
            qint64 at = r->position;
            const QByteArray *piece = &r->head;
            if (at >= r->head.size()) {
                at -= r->head.size();
                if (at < r->unit.size() * r->count) {
                    piece = &r->unit;
                    at %= r->unit.size();
                } else {
                    piece = &r->tail;
                    at -= r->unit.size() * r->count;
                }
            }
            // Copies up to the end of the current piece or of the buffer, whichever comes first.
            const qint64 n = std::min<qint64>(piece->size() - at, qint64(length - written));
            memcpy(out + written, piece->constData() + at, size_t(n));
            written += zip_uint64_t(n);
            r->position += n;
        }
        return zip_int64_t(written);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    // Reports the uncompressed size before any read.
    case ZIP_SOURCE_STAT: {
        auto *st = static_cast<zip_stat_t *>(data);
        zip_stat_init(st);
        st->size = zip_uint64_t(r->size());
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return 0;
    case ZIP_SOURCE_FREE: delete r; return 0;
    // Lists the commands handled here; any other command gets -1.
    case ZIP_SOURCE_SUPPORTS: return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                                    ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: return -1;
    }
}

// Fixed XML around the rows of the sheet and around the shared strings.
const QByteArray SheetHead = R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
const QByteArray SheetTail = "</sheetData></worksheet>";
const QByteArray StringsHead = R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
const QByteArray StringsTail = "</sst>";

// A workbook of one sheet; each part is given as fixed bytes or as a Repeated.
void writeWorkbook(const QString &path, Repeated *sheet, Repeated *strings)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // Small fixed parts, each wrapped in a Repeated with count 0; they keep libzip's default
    // compression.
    auto add = [&](const char *name, const QByteArray &bytes) {
        auto *r = new Repeated{bytes, {}, {}, 0, 0};
        zip_file_add(archive, name, zip_source_function(archive, repeatedSource, r), ZIP_FL_OVERWRITE);
    };
    add("[Content_Types].xml", R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)");
    add("_rels/.rels", R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)");
    add("xl/workbook.xml", R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="s" sheetId="1" r:id="rId1"/></sheets></workbook>)");
    add("xl/_rels/workbook.xml.rels", R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>)");
    // The large parts are deflated at level 9, so repeated content packs to a few MB on disk.
    zip_int64_t index = zip_file_add(archive, "xl/worksheets/sheet1.xml", zip_source_function(archive, repeatedSource, sheet), ZIP_FL_OVERWRITE);
    zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 9);
    // With no strings given, an empty string table is written, so the workbook's relationship to
    // sharedStrings.xml still finds its part.
    if (!strings)
        strings = new Repeated{StringsHead + StringsTail, {}, {}, 0, 0};
    index = zip_file_add(archive, "xl/sharedStrings.xml", zip_source_function(archive, repeatedSource, strings), ZIP_FL_OVERWRITE);
    zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 9);
    // The parts are pulled through repeatedSource only here, at close, chunk by chunk, so the
    // unpacked content never sits in memory.
    if (zip_close(archive) != 0)
        qFatal("cannot write %s", qPrintable(path));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

// Different texts, so that nothing is shared: 8 characters each.
QByteArray distinct(int i)
{
    // Eight digits for any i below 90,000,000: i = 5 gives "10000005".
    return QByteArray::number(10000000 + i);
}

// The largest peak of the process's own memory, in MB.
double peakMb()
{
    // VmHWM is the high-water mark of resident memory, in kB.
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

// The child's side: reads one file and prints what came of it.
int readOne(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    QString outcome;
    try {
        const Worksheet sheet = Worksheet::read(path);
        outcome = QStringLiteral("read: %1 rows").arg(sheet.rowCount());
    } catch (const SpreadsheetError &e) {
        // A rejection is shown as the text after the first closing quote ” of its message, cut to
        // 40 characters.
        outcome = e.message().section(QStringLiteral("”"), 1).left(40);
    }
    // RUSAGE_CHILDREN covers child processes that have been waited for, such as the .xls reader.
    // On Linux ru_maxrss is in kB.
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    // One tab-separated line: seconds, own peak MB, children's peak MB, outcome. The parent
    // appends the case and its size.
    QTextStream(stdout) << QString::number(timer.elapsed() / 1000.0, 'f', 2) << '\t' << QString::number(peakMb(), 'f', 0)
                        << '\t' << QString::number(children.ru_maxrss / 1024.0, 'f', 0) << '\t' << outcome << '\n';
    return 0;
}

bool writeXls(const QString &path, const char *script)
{
    QProcess python;
    python.start("/usr/bin/python3", {"-c", script, path});
    // Gives the script up to ten minutes. A timeout, a failed start or a non-zero exit (for
    // instance without xlwt) returns false, and the case is left out.
    return python.waitForFinished(600000) && python.exitCode() == 0;
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Child mode: main starts this same program with --read once per case.
    if (args.size() == 3 && args[1] == "--read")
        return readOne(args[2]);

    QTemporaryDir temporary;
    QString folder = temporary.path();
    // --keep replaces the temporary folder with DIR, which is created if needed.
    if (args.size() == 3 && args[1] == "--keep") {
        folder = args[2];
        QDir().mkpath(folder);
    }
    QTextStream out(stdout);
    QList<std::pair<QString, QString>> cases;  // what, file
    auto file = [&](const QString &name) { return QDir(folder).filePath(name); };

    out << "writing the files …" << Qt::endl;
    // As reported: 9 million shared strings in a small archive, none of them used.
    writeWorkbook(file("strings-9m.xlsx"), new Repeated{SheetHead + SheetTail, {}, {}, 0, 0},
                  new Repeated{StringsHead, "<si><t>a</t></si>", StringsTail, 9'000'000, 0});
    cases.append({"xlsx, 9,000,000 shared strings", file("strings-9m.xlsx")});
    // Rows of cells unpacking to 800 MB.
    writeWorkbook(file("rows-800mb.xlsx"), new Repeated{SheetHead, "<row><c><v>1</v></c></row>", SheetTail, 800'000'000 / 26, 0},
                  nullptr);
    cases.append({"xlsx, rows of cells unpacking to 800 MB", file("rows-800mb.xlsx")});
    // Rows without cells: nothing to count but the bytes.
    writeWorkbook(file("emptyrows-800mb.xlsx"), new Repeated{SheetHead, "<row/>", SheetTail, 800'000'000 / 6, 0}, nullptr);
    cases.append({"xlsx, empty rows unpacking to 800 MB", file("emptyrows-800mb.xlsx")});
    // Every row is a 12-byte element claiming the same row number.
    writeWorkbook(file("samerow-800mb.xlsx"), new Repeated{SheetHead, "<row r=\"7\"/>", SheetTail, 800'000'000 / 12, 0}, nullptr);
    cases.append({"xlsx, one row again and again, 800 MB", file("samerow-800mb.xlsx")});
    // One value megabytes long, again and again.
    writeWorkbook(file("text.xlsx"), new Repeated{SheetHead, "<row><c t=\"inlineStr\"><is><t>" + QByteArray(1000000, 'x') + "</t></is></c></row>", SheetTail, 40, 0}, nullptr);
    cases.append({"xlsx, 40 values of 1,000,000 characters", file("text.xlsx")});

    // The largest sheets that are taken: just under the cell limit, every text different.
    {
        QByteArray strings = StringsHead, rows = SheetHead;
        // Each row holds shared string i and an inline text, both distinct: 333,333 rows give
        // 666,666 cells.
        const int rowCount = 333'333;
        for (int i = 0; i < rowCount; ++i) {
            strings += "<si><t>" + distinct(i) + "</t></si>";
            rows += "<row><c t=\"s\"><v>" + QByteArray::number(i) + "</v></c><c t=\"inlineStr\"><is><t>名称" + distinct(i) +
                    "</t></is></c></row>";
        }
        // Built in memory, then handed over as fixed bytes.
        writeWorkbook(file("largest.xlsx"), new Repeated{rows + SheetTail, {}, {}, 0, 0}, new Repeated{strings + StringsTail, {}, {}, 0, 0});
        cases.append({"xlsx, 333,333 strings + 666,666 cells (taken)", file("largest.xlsx")});
    }
    {
        QByteArray csv;
        // 499,999 lines of two cells give 999,998 cells.
        for (int i = 0; i < 499'999; ++i)
            csv += distinct(i) + ",名称" + distinct(i) + "\n";
        writeFile(file("largest.csv"), csv);
        cases.append({"csv, 999,998 cells, every text different (taken)", file("largest.csv")});
    }
    {
        QByteArray csv;
        // Each line is 11 bytes ("10000000,x\n"), so 3,000,000 lines give 33 MB.
        for (int i = 0; i < 3'000'000; ++i)
            csv += distinct(i) + ",x\n";
        writeFile(file("cells.csv"), csv);
        cases.append({"csv, 6,000,000 cells (33 MB)", file("cells.csv")});
    }
    {
        // Written line by line, not built in memory: 100,000 lines of 1,001 bytes.
        QFile large(file("100mb.csv"));
        large.open(QIODevice::WriteOnly);
        const QByteArray line = QByteArray(1000, 'x') + "\n";
        for (int i = 0; i < 100'000; ++i)
            large.write(line);
        cases.append({"csv, 100 MB", file("100mb.csv")});
    }
    {
        // 6,000 lines, each one cell of 10,000 characters: about 60 MB.
        const QByteArray line = QByteArray(10'000, 'y') + "\n";
        QByteArray csv;
        for (int i = 0; i < 6'000; ++i)
            csv += line;
        writeFile(file("text.csv"), csv);
        cases.append({"csv, 60 MB of text in 6,000 cells", file("text.csv")});
    }
    // 65,535 rows of 15 columns: the odd columns hold text, the even ones numbers.
    if (writeXls(file("largest.xls"), R"(
import sys, xlwt
book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("s")
for r in range(65535):
    for c in range(15):
        sheet.write(r, c, "%d-%d" % (r, c) if c % 2 else r * 15 + c)
book.save(sys.argv[1])
)"))
        cases.append({"xls, 65,535 rows of 15 cells (taken)", file("largest.xls")});
    // The same rows with a 16th column, all numbers.
    if (writeXls(file("cells.xls"), R"(
import sys, xlwt
book = xlwt.Workbook()
sheet = book.add_sheet("s")
for r in range(65535):
    for c in range(16):
        sheet.write(r, c, r * 16 + c)
book.save(sys.argv[1])
)"))
        cases.append({"xls, 65,535 rows of 16 cells", file("cells.xls")});
    // Only two cells, at opposite corners of the .xls grid: row 0, column 0 and row 65,535, column
    // 255.
    if (writeXls(file("far.xls"), R"(
import sys, xlwt
book = xlwt.Workbook()
sheet = book.add_sheet("s")
sheet.write(0, 0, 1)
sheet.write(65535, 255, 2)
book.save(sys.argv[1])
)"))
        cases.append({"xls, two cells spanning 65,536 x 256", file("far.xls")});

    out << "seconds\treading MB\t.xls reader MB\toutcome\tfile\n";
    // Each case is read in its own child, waited for without a time limit. Its one line is printed
    // with the case's name and its size on disk in KB.
    for (const auto &[what, path] : cases) {
        QProcess child;
        // applicationFilePath starts this same program again.
        child.start(app.applicationFilePath(), {"--read", path});
        child.waitForFinished(-1);
        out << QString::fromUtf8(child.readAllStandardOutput()).trimmed() << '\t' << what << " ("
            << QString::number(QFileInfo(path).size() / 1024.0, 'f', 0) << " KB)" << Qt::endl;
    }
    return 0;
}
