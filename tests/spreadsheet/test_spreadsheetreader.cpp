/*
 * Tests Worksheet::read end to end on .xls, .xlsx and .csv files, checking cell text and numbers,
 * text encodings and the messages of refused files. Some input comes from stored fixtures; the
 * rest is written into m_dir, including .xlsx archives built part by part with libzip from the XML
 * texts below, so each test controls exactly what the reader meets. Two lower layers are tested on
 * their own: XlsReaderOutput is fed record bytes into a CellSink, and WorksheetLoader is watched
 * through its progressed and finished signals. Every refusal must be a SpreadsheetError whose
 * message holds the file's native path and the expected wording.
 */
#include "testsupport.h"
#include "spreadsheet/spreadsheetformats.h"
#include "spreadsheet/spreadsheetreader.h"
#include "spreadsheet/worksheetloader.h"
#include "spreadsheet/xlsframes.h"
#include <QFile>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>
#include <zip.h>

// Declared before the XML texts below: moc does not read past raw string literals.
class TestSpreadsheetReader : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs each test slot once per row that its _data slot adds, and a _data slot may first
    // write the files that its rows name.
    void cellsOfEachFormat_data();
    void cellsOfEachFormat();
    void partsAsOtherToolsWriteThem();
    void csvText_data();
    void csvText();
    void numberText_data();
    void numberText();
    void badFilesNameTheFile_data();
    void badFilesNameTheFile();
    void changedBytesNeverCrash();
    void aFileThatCrashesTheXlsLibraryIsRefused();
    void farAwayCellsCostNoRoom();
    void encodings_data();
    void encodings();
    void commonNamesInGbkValidAsUtf8AreReadAsGbk();
    void unclosedQuoteIsRefused_data();
    void unclosedQuoteIsRefused();
    void craftedFilesAreRefused_data();
    void craftedFilesAreRefused();
    void forbiddenCharacters_data();
    void forbiddenCharacters();
    void xlsReaderOutputOutOfFormat_data();
    void xlsReaderOutputOutOfFormat();
    void loaderReadsOnAThreadAndReportsProgress();
    void loaderCancels();

private:
    // Holds every generated file and is removed with the test object. One object serves all slots,
    // so files written by a _data slot are still there when its test runs. Several names
    // (text.csv, parts.xlsx, changed.*) are written again and again, each write replacing the
    // last.
    QTemporaryDir m_dir;
};

namespace {
// FIXTURES_DIR must expand to a string literal, because the preprocessor joins it with "/" into
// one literal.
QString fixture(const QString &name)
{
    return QStringLiteral(FIXTURES_DIR "/") + name;
}

// A failing QVERIFY inside a helper only returns from the helper: the test records the failure but
// goes on. The file is flushed and closed when f goes out of scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// An .xlsx put together part by part, to hold what one tool or another writes.
void writeXlsx(const QString &path, const QList<std::pair<QString, QByteArray>> &parts)
{
    int error = 0;
    // ZIP_TRUNCATE empties an archive that already has this name, so a reused path never keeps
    // parts from an earlier test.
    zip_t *archive = zip_open(path.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(archive);
    for (const auto &[name, bytes] : parts) {
        // The buffer source starts empty and is filled through begin, write and commit. Once
        // zip_file_add succeeds, the archive owns the source.
        zip_source_t *source = zip_source_buffer_create(nullptr, 0, 0, nullptr);
        zip_source_begin_write(source);
        zip_source_write(source, bytes.constData(), bytes.size());
        zip_source_commit_write(source);
        // ZIP_FL_OVERWRITE lets a repeated part name replace the earlier entry instead of failing
        // the add.
        QVERIFY(zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE) >= 0);
    }
    // libzip writes the archive only at zip_close, so only this result shows whether the file now
    // exists.
    QCOMPARE(zip_close(archive), 0);
}

// Declares no content types at all, so every package built from it has an empty content-types
// part.
const QByteArray ContentTypes = R"(<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)";
// The package-level relationship from the root to xl/workbook.xml.
const QByteArray PackageRels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>)";
// The second tab comes first in the archive's relationships: the reader must follow the tab order.
const QByteArray Workbook = R"(<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="净值" sheetId="7" r:id="rId9"/><sheet name="other" sheetId="1" r:id="rId1"/></sheets></workbook>)";
// The two worksheet targets use both forms: sheet1 relative to xl/, sheet2 absolute from the
// package root. rId9 comes after rId1 here, but the workbook's r:id values decide which part each
// tab means. The shared strings part is reached by its relationship type alone, since no sheet
// refers to rId3.
const QByteArray WorkbookRels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/sheet2.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>
</Relationships>)";
// Index 0 is plain text. Index 1 is two runs, and xml:space="preserve" keeps the trailing space of
// the first. Its rPh element carries phonetic text that must not reach the cell.
const QByteArray SharedStrings = R"(<?xml version="1.0" encoding="UTF-8"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="2" uniqueCount="2">
<si><t>CW-01</t></si>
<si><r><rPr><b/></rPr><t xml:space="preserve">财务 </t></r><r><t>编号</t></r><rPh sb="0" eb="2"><t>CAIWU</t></rPh></si>
</sst>)";
// Stored as sheet1.xml under rId1 but named by the second tab. If "wrong sheet" shows up, the
// reader went by part name or id order rather than by tab order.
const QByteArray OtherSheet = R"(<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row r="1"><c r="A1" t="inlineStr"><is><t>wrong sheet</t></is></c></row></sheetData></worksheet>)";
// Rows and cells without positions count on from the one before; row 3 is missing altogether.
const QByteArray FirstSheet = R"(<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><v>1.5E+3</v></c><c r="C1" t="b"><v>1</v></c></row>
<row><c t="s"><v>1</v></c><c><f>1/0</f><v></v></c><c t="e"><v>#DIV/0!</v></c><c t="str"><f>A1</f><v>CW-01</v></c></row>
<row r="4"><c r="AB4" t="inlineStr"><is><t>line_x000D_
two</t></is></c><c r="A4" s="3"/></row>
</sheetData></worksheet>)";
}


void TestSpreadsheetReader::cellsOfEachFormat_data()
{
    // The same cells saved by three tools: an .xls, an .xlsx and a .csv with a byte-order mark.
    const QString csv = m_dir.filePath("cells.csv");
    // Six lines, the fifth empty, and the test expects six rows, so an empty line is a row of its
    // own. Row 4 has two empty fields between 甲 and 3, which puts 3 in column 4.
    writeFile(csv, QByteArray("\xEF\xBB\xBF") + "A001,100\n1234567890,1234.5678\n00123,56.78\n甲,,,3\n\n财务编号,-0.25\n");

    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");
    QTest::addColumn<bool>("isNumber");
    // Each case name starts with the file's suffix, e.g. "csv leading zeros kept", so a failure
    // shows which format went wrong.
    for (const QString &file : {fixture("cells.xls"), fixture("cells.xlsx"), csv}) {
        const QString kind = QFileInfo(file).suffix();
        auto row = [&](const char *what, int r, int c, const QString &text, double number, bool isNumber) {
            QTest::addRow("%s %s", qPrintable(kind), what) << file << r << c << text << number << isNumber;
        };
        // Rows and columns count from 1, as a spreadsheet shows them.
        row("code as text", 1, 1, "A001", 0, false);
        row("whole number", 1, 2, "100", 100, true);
        row("large whole number has no exponent", 2, 1, "1234567890", 1234567890, true);
        row("fraction", 2, 2, "1234.5678", 1234.5678, true);
        // Text and number are two readings of one cell: text() keeps "00123" as written, while
        // number() gives 123.
        row("leading zeros kept", 3, 1, "00123", 123, true);
        row("number stored as text", 3, 2, "56.78", 56.78, true);
        row("sparse row, first cell", 4, 1, "甲", 0, false);
        // An empty cell, whether inside the sheet or beyond it at row 60, reads as empty text but
        // as the number 0 with ok set. Only non-numeric text such as A001 or 甲 clears ok.
        row("sparse row, gap is empty", 4, 2, "", 0, true);
        row("sparse row, far cell", 4, 4, "3", 3, true);
        row("empty row", 5, 1, "", 0, true);
        row("chinese text", 6, 1, "财务编号", 0, false);
        row("negative", 6, 2, "-0.25", -0.25, true);
        row("beyond the sheet", 60, 9, "", 0, true);
    }
}

void TestSpreadsheetReader::cellsOfEachFormat()
{
    QFETCH(QString, file);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(double, number);
    QFETCH(bool, isNumber);
    const Worksheet sheet = Worksheet::read(file);
    QCOMPARE(sheet.rowCount(), 6);  // the second worksheet is never read
    QCOMPARE(sheet.text(row, column), text);
    bool ok = false;
    // number() reports through ok whether the cell's value could be taken as a number.
    const double read = sheet.number(row, column, &ok);
    QCOMPARE(ok, isNumber);
    // The value is compared only for numeric cells, since a refused cell's value means nothing.
    // QCOMPARE compares doubles fuzzily, so 1234.5678 need not match to the last bit.
    if (isNumber)
        QCOMPARE(read, number);
}

void TestSpreadsheetReader::partsAsOtherToolsWriteThem()
{
    const QString path = m_dir.filePath("parts.xlsx");
    writeXlsx(path, {{"[Content_Types].xml", ContentTypes},
                     {"_rels/.rels", PackageRels},
                     {"xl/workbook.xml", Workbook},
                     {"xl/_rels/workbook.xml.rels", WorkbookRels},
                     {"xl/sharedStrings.xml", SharedStrings},
                     {"xl/worksheets/sheet1.xml", OtherSheet},
                     {"xl/worksheets/sheet2.xml", FirstSheet}});
    // The archive has no content types and lists its parts out of tab order, yet it must read as
    // one sheet, the first tab.
    const Worksheet sheet = Worksheet::read(path);
    QCOMPARE(sheet.text(1, 1), "CW-01");
    // The stored 1.5E+3 comes back through number formatting as 1500, with no exponent.
    QCOMPARE(sheet.text(1, 2), "1500");
    // A boolean cell reads as the text TRUE and as the number 1.
    QCOMPARE(sheet.text(1, 3), "TRUE");
    QCOMPARE(sheet.number(1, 3), 1.0);
    QCOMPARE(sheet.text(2, 1), "财务 编号");  // rich text runs joined, the phonetic guide left out
    // The formula 1/0 has an empty cached value, and that gives an Empty cell rather than empty
    // text.
    QCOMPARE(sheet.cell(2, 2).kind, SpreadsheetCell::Kind::Empty);
    // An error cell yields its stored error text.
    QCOMPARE(sheet.text(2, 3), "#DIV/0!");
    // For a t="str" formula, the cached result CW-01 is the value, not the formula text A1.
    QCOMPARE(sheet.text(2, 4), "CW-01");
    // Row 3 is absent from the file. It reads as empty, and the rows after it keep their numbers.
    QCOMPARE(sheet.text(3, 1), "");
    // AB is column 28 (Z is 26, AA is 27). The _x000D_ escape becomes a carriage return, and the
    // real line break after it stays, giving "\r\n". This cell comes before A4 in the file, so
    // cells are placed by their reference, not by their order.
    QCOMPARE(sheet.text(4, 28), "line\r\ntwo");
    QCOMPARE(sheet.cell(4, 1).kind, SpreadsheetCell::Kind::Empty);  // styled but empty
    // Four rows: the unnumbered row after r="1" is row 2, and row 4 is the last one present.
    QCOMPARE(sheet.rowCount(), 4);
}

void TestSpreadsheetReader::csvText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("row1");
    QTest::addColumn<QStringList>("row2");
    QStringEncoder gbk("GBK");
    // Quoted fields hold a comma, doubled quotes and a line break. The second record's final "" is
    // a quoted empty value, giving three fields.
    QTest::newRow("comma, quoted fields") << QByteArray("\"A,1\",\"say \"\"hi\"\"\",\"two\nlines\"\r\nB,,\"\"\r\n")
                                          << QStringList{"A,1", "say \"hi\"", "two\nlines"} << QStringList{"B", "", ""};
    // The first line holds one comma and one tab, and tab is chosen. The comma in 2,5 on the next
    // line then stays inside its value.
    QTest::newRow("tab, as the first line uses") << QByteArray("A,1\t10\nB\t2,5\n") << QStringList{"A,1", "10"}
                                                 << QStringList{"B", "2,5"};
    // This row also has no line end after its last record.
    QTest::newRow("utf-8 without byte-order mark") << QString("设备,1\n净值,2").toUtf8() << QStringList{"设备", "1"}
                                                   << QStringList{"净值", "2"};
    QTest::newRow("gbk from a Chinese Windows") << QByteArray(gbk.encode(QString("设备,1\r\n净值,2\r\n")))
                                                << QStringList{"设备", "1"} << QStringList{"净值", "2"};
    // Bare carriage returns end records just as \n and \r\n do.
    QTest::newRow("carriage returns only") << QByteArray("a,b\rc,d\r") << QStringList{"a", "b"} << QStringList{"c", "d"};
}

void TestSpreadsheetReader::csvText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, row1);
    QFETCH(QStringList, row2);
    const QString path = m_dir.filePath("text.csv");
    writeFile(path, bytes);
    const Worksheet sheet = Worksheet::read(path);
    // A final line end adds no third row, and a last record without one still counts.
    QCOMPARE(sheet.rowCount(), 2);
    for (int c = 0; c < row1.size(); ++c)
        QCOMPARE(sheet.text(1, c + 1), row1[c]);
    for (int c = 0; c < row2.size(); ++c)
        QCOMPARE(sheet.text(2, c + 1), row2[c]);
    // One column past the last field is empty, so no stray field arises from a trailing \r or the
    // like.
    QCOMPARE(sheet.text(1, row1.size() + 1), "");
}

void TestSpreadsheetReader::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 3.0 << "3";
    QTest::newRow("ten digits") << 1234567890.0 << "1234567890";
    // 1e20 is written out in all 21 digits, with no exponent.
    QTest::newRow("twenty digits") << 1e20 << "100000000000000000000";
    // Negative zero loses its sign.
    QTest::newRow("negative zero") << -0.0 << "0";
    // As a double, 0.1 + 0.2 is 0.30000000000000004. Its text is 0.3, so fewer digits are kept
    // than an exact round trip would need.
    QTest::newRow("binary noise dropped") << 0.1 + 0.2 << "0.3";
    QTest::newRow("four decimals") << -1234.5678 << "-1234.5678";
}

void TestSpreadsheetReader::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(Worksheet::numberText(value), text);
}

void TestSpreadsheetReader::badFilesNameTheFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("says");
    QByteArray good;
    {
        QFile f(fixture("cells.xlsx"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        good = f.readAll();
    }
    QByteArray xls;
    {
        QFile f(fixture("cells.xls"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        xls = f.readAll();
    }
    auto file = [this](const QString &name, const QByteArray &bytes) {
        const QString path = m_dir.filePath(name);
        writeFile(path, bytes);
        return path;
    };
    // Starts at byte 200, changes one byte every 97, and stops 400 bytes before the end. The
    // archive's head and its closing records stay as they were, so the damage is met inside the
    // members.
    QByteArray flipped = good;  // a byte of every compressed member changed: checksums no longer match
    for (qsizetype i = 200; i < flipped.size() - 400; i += 97)
        flipped[i] = char(flipped[i] ^ 0x5A);
    // Eight given leading bytes followed by 2048 bytes of 0x01, saved under an .xlsx name. The row
    // expects the password wording, not the damaged one.
    QByteArray encrypted("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    encrypted += QByteArray(2048, '\x01');
    // A well-formed zip whose only member is readme.txt, so the archive opens and only the missing
    // workbook is left to be reported.
    QByteArray otherZip;
    {
        const QString path = m_dir.filePath("notes.zip");
        writeXlsx(path, {{"readme.txt", "hello"}});
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        otherZip = f.readAll();
    }
    // The first half of a good .xlsx.
    QTest::newRow("truncated xlsx") << file("cut.xlsx", good.left(good.size() / 2)) << "已损坏";
    QTest::newRow("xlsx with changed bytes") << file("flipped.xlsx", flipped) << "已损坏";
    // The first 1536 bytes of the good .xls.
    QTest::newRow("truncated xls") << file("cut.xls", xls.left(1536)) << "已损坏";
    // A file of zero bytes under an .xlsx name counts as damaged.
    QTest::newRow("empty xlsx") << file("empty.xlsx", {}) << "已损坏";
    // Under an .xls or .xlsx name, bytes that are no such file are called damaged. A .jpg, or a
    // .csv holding a NUL and control bytes, is called not a readable spreadsheet instead.
    QTest::newRow("text named xls") << file("page.xls", "<html><body>净值</body></html>") << "已损坏";
    QTest::newRow("password-protected xlsx") << file("secret.xlsx", encrypted) << "密码";
    QTest::newRow("zip that is no workbook") << file("notes.xlsx", otherZip) << "不是可以读取的电子表格";
    QTest::newRow("picture") << file("photo.jpg", "\xFF\xD8\xFF\xE0 JFIF") << "不是可以读取的电子表格";
    // The length 7 is given because the text holds a NUL; without it the array would end at "a,b".
    QTest::newRow("binary named csv") << file("binary.csv", QByteArray("a,b\0\x01\x02", 7)) << "不是可以读取的电子表格";
    // This path is never written.
    QTest::newRow("missing") << m_dir.filePath("gone.xls") << "找不到";
    // The .xls reader would need a quarter of a gigabyte for this range: its limits stop it.
    QTest::newRow("xls spanning the largest range") << fixture("far.xls") << "工作表范围太大";
}

void TestSpreadsheetReader::badFilesNameTheFile()
{
    QFETCH(QString, path);
    QFETCH(QString, says);
    try {
        // The returned sheet is dropped; only the exception and its wording matter here.
        Worksheet::read(path);
        QFAIL("read a bad file without complaint");
    } catch (const SpreadsheetError &e) {
        // The message must carry the path as the platform writes it, backslashes on Windows. It is
        // also the failure text, so a wrong wording is printed.
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
        QVERIFY2(e.message().contains(says), qPrintable(e.message()));
    }
}

void TestSpreadsheetReader::changedBytesNeverCrash()
{
    // Files in the wild arrive cut short or garbled: every outcome is a sheet or a message.
    for (const QString &name : {QStringLiteral("cells.xls"), QStringLiteral("cells.xlsx")}) {
        QFile f(fixture(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray good = f.readAll();
        int refused = 0;
        // Inverts four bytes at every 23rd offset, clipped at the end by std::min, and reads each
        // variant from one reused file. Any exception other than SpreadsheetError, or a crash,
        // ends the test.
        for (qsizetype at = 0; at < good.size(); at += 23) {
            QByteArray bytes = good;
            for (qsizetype k = at; k < std::min(at + 4, bytes.size()); ++k)
                bytes[k] = char(~bytes[k]);
            const QString path = m_dir.filePath("changed." + QFileInfo(name).suffix());
            writeFile(path, bytes);
            try {
                Worksheet::read(path);
            } catch (const SpreadsheetError &) {
                ++refused;
            }
        }
        // At least one variant must be refused, which shows the changes reached what the reader
        // checks.
        QVERIFY(refused > 0);
    }
}

// FreeXL itself crashes on this garbled copy of cells.xls: the program lives on and names the file.
void TestSpreadsheetReader::aFileThatCrashesTheXlsLibraryIsRefused()
{
    const QString path = fixture("crashes-freexl.xls");
    try {
        Worksheet::read(path);
        QFAIL("read a damaged file without complaint");
    } catch (const SpreadsheetError &e) {
        QVERIFY2(e.message().contains("已损坏"), qPrintable(e.message()));
        // The path must appear in the message here too, as in every other refusal.
        QVERIFY(e.message().contains(QDir::toNativeSeparators(path)));
    }
    // And a good .xls still reads the same way afterwards.
    QCOMPARE(Worksheet::read(fixture("cells.xls")).text(1, 1), Worksheet::read(fixture("cells.xlsx")).text(1, 1));
}

// One cell at the last column of many rows is read without room for the empty cells before it,
// and a sheet past the cell limit is refused by name.
void TestSpreadsheetReader::farAwayCellsCostNoRoom()
{
    Worksheet sheet;
    for (int row = 1; row <= 3000; ++row)
        sheet.set(row, 16384, {SpreadsheetCell::Kind::Number, {}, double(row)});
    QCOMPARE(sheet.rowCount(), 3000);
    QCOMPARE(sheet.text(3000, 16384), QString("3000"));
    QCOMPARE(sheet.text(3000, 16383), QString());

    const QString path = m_dir.filePath("huge.csv");
    // Each of MaxCells + 1 'x' becomes "1,", so the file is one line of at least MaxCells + 1
    // fields, twice that many bytes long. The row count does not matter here, only the cells.
    writeFile(path, QByteArray(Worksheet::MaxCells + 1, 'x').replace(QByteArray("x"), QByteArray("1,")));
    try {
        Worksheet::read(path);
        QFAIL("read more cells than the limit");
    } catch (const SpreadsheetError &e) {
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
    }
}

namespace {
// A workbook of one tab, resolved through SingleSheetRels.
const QByteArray SingleSheetWorkbook = R"(<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="s" sheetId="1" r:id="rId1"/></sheets></workbook>)";
const QByteArray SingleSheetRels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>
</Relationships>)";

// Wraps row elements in a worksheet with its main namespace. Empty rows give a sheet with no
// cells.
QByteArray sheetXml(const QByteArray &rows)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
           rows + "</sheetData></worksheet>";
}

// Wraps si items in a shared-strings table with no count attributes.
QByteArray stringsXml(const QByteArray &items)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" +
           items + "</sst>";
}

// A workbook of one sheet, its rows and shared strings as given.
void writeWorkbook(const QString &path, const QByteArray &rows, const QByteArray &strings = stringsXml({}))
{
    // The same part layout as partsAsOtherToolsWriteThem, but with one sheet and the caller's rows
    // and strings.
    writeXlsx(path, {{"[Content_Types].xml", ContentTypes},
                     {"_rels/.rels", PackageRels},
                     {"xl/workbook.xml", SingleSheetWorkbook},
                     {"xl/_rels/workbook.xml.rels", SingleSheetRels},
                     {"xl/sharedStrings.xml", strings},
                     {"xl/worksheets/sheet1.xml", sheetXml(rows)}});
}

QByteArray encoded(const char *encoding, const QString &text)
{
    // A name that QStringEncoder does not know, or text the encoding cannot hold, ends the whole
    // run with qFatal, so no row is ever built from wrong bytes.
    QStringEncoder encoder(encoding);
    const QByteArray bytes = encoder.encode(text);
    if (!encoder.isValid() || encoder.hasError())
        qFatal("cannot write the text as %s", encoding);
    return bytes;
}

bool validUtf8(const QByteArray &bytes)
{
    // The decoded text is thrown away; only whether decoding met an error is kept.
    QStringDecoder decoder(QStringDecoder::Utf8);
    decoder.decode(bytes);
    return !decoder.hasError();
}
}

void TestSpreadsheetReader::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextEncoding>("asked");
    QTest::addColumn<QString>("name");  // row 1, column 2 as read
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<bool>("doubtful");
    const QString names = QStringLiteral("P01,郑强,D01\nP02,谢伟,D01\n");
    const TextEncoding Automatic = TextEncoding::Automatic, Utf8 = TextEncoding::Utf8, Gbk = TextEncoding::Gbk;
    // Checks the premise of the first row: these GBK bytes really do decode as UTF-8.
    QVERIFY(validUtf8(encoded("GBK", names)));
    // Under Automatic, bytes that are both valid GBK and valid UTF-8 are still read as GBK, and
    // not flagged.
    QTest::newRow("GBK that is valid UTF-8 too") << encoded("GBK", names) << Automatic << "郑强" << Gbk << false << false;
    QTest::newRow("the same names in UTF-8") << names.toUtf8() << Automatic << "郑强" << Utf8 << false << false;
    // The byte-order mark sets markedInFile and is not part of the first cell.
    QTest::newRow("UTF-8 with a byte-order mark") << QByteArray("\xEF\xBB\xBF") + names.toUtf8() << Automatic << "郑强" << Utf8
                                                  << true << false;
    QTest::newRow("GBK that is no UTF-8") << encoded("GBK", "D01,财务科\n") << Automatic << "财务科" << Gbk << false << false;
    QTest::newRow("UTF-8 with Western names") << QString("1,Müller\n2,café\n").toUtf8() << Automatic << "Müller" << Utf8
                                              << false << false;
    // Plain ASCII is reported as UTF-8.
    QTest::newRow("plain ASCII") << QByteArray("A1,B2\n") << Automatic << "B2" << Utf8 << false << false;
    // Read the other way at the user's choice, the garbled reading is flagged.
    QTest::newRow("GBK read as UTF-8 when asked") << encoded("GBK", names) << Utf8
                                                  << QString::fromUtf8(encoded("GBK", "郑强")) << Utf8 << false << true;
    QTest::newRow("UTF-8 read as GBK when asked")
        << names.toUtf8() << Gbk << QString(QStringDecoder("GBK").decode(QString("郑强").toUtf8())) << Gbk << false << true;
    // Other encodings are not silently taken: they read as garbage and say so.
    const QByteArray big5 = encoded("Big5", "P01,張三,D01\nP02,陳志明,D01\n");
    // Like the Latin-1 and Shift-JIS rows, these bytes are read as GBK and flagged. The GBK-only
    // row above reads the same way without a flag, so doubtful comes from the text read, not from
    // failing UTF-8.
    QTest::newRow("Big5") << big5 << Automatic << QString(QStringDecoder("GBK").decode(encoded("Big5", "張三"))) << Gbk << false
                          << true;
    const QByteArray shiftJis = encoded("Shift_JIS", "P01,山田太郎,D01\n");
    QTest::newRow("Shift-JIS") << shiftJis << Automatic << QString(QStringDecoder("GBK").decode(encoded("Shift_JIS", "山田太郎")))
                               << Gbk << false << true;
    const QByteArray latin1 = encoded("ISO-8859-1", "1,Müller\n2,café\n");
    QTest::newRow("Latin-1") << latin1 << Automatic << QString(QStringDecoder("GBK").decode(encoded("ISO-8859-1", "Müller"))) << Gbk
                             << false << true;
}

void TestSpreadsheetReader::encodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, asked);
    QFETCH(QString, name);
    QFETCH(TextEncoding, encoding);
    QFETCH(bool, marked);
    QFETCH(bool, doubtful);
    const QString path = m_dir.filePath("names.csv");
    writeFile(path, bytes);
    // Apart from the encoding, the ReadControl keeps its defaults.
    ReadControl control;
    control.encoding = asked;
    const Worksheet sheet = Worksheet::read(path, control);
    QCOMPARE(sheet.text(1, 2), name);
    // Only text files carry textFile(); it describes the encoding and whether it was chosen with
    // doubt.
    QVERIFY(sheet.textFile());
    QCOMPARE(sheet.textFile()->encoding, encoding);
    QCOMPARE(sheet.textFile()->markedInFile, marked);
    QCOMPARE(sheet.textFile()->doubtful, doubtful);
    // An .xlsx has no such description.
    QVERIFY(!Worksheet::read(fixture("cells.xlsx")).textFile());
}

// Spreadsheet programs on Chinese systems save CSV in GBK; for a good share of common names the
// bytes are valid UTF-8 as well. Every such name is read as GBK, and as UTF-8 when it is UTF-8.
void TestSpreadsheetReader::commonNamesInGbkValidAsUtf8AreReadAsGbk()
{
    const QString surnames = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶"
                                            "程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚"
                                            "邵万钱严覃武戴莫孔向汤");
    const QString givenNames = QStringLiteral("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰萍红鹏辉建国文斌波宇浩凯健俊帆帅旭宁"
                                              "龙林欣梅琳晨雪燕飞峰亮成志海东琪昊瑾璐晗淼");
    // Counts the name pairs whose GBK bytes also pass as UTF-8, the only ones that can be misread.
    int ambiguous = 0;
    for (QChar surname : surnames) {
        for (QChar given : givenNames) {
            const QString name = QString(surname) + given;
            const QByteArray gbk = encoded("GBK", "P01," + name + ",D01\n");
            // Only the ambiguous GBK names are tried, since the others cannot pass as UTF-8.
            if (validUtf8(gbk)) {
                ++ambiguous;
                // fromCsv reads bytes directly, with no file and no path.
                const Worksheet sheet = Worksheet::fromCsv(gbk);
                QVERIFY2(sheet.text(1, 2) == name && sheet.textFile()->encoding == TextEncoding::Gbk, qPrintable(name));
            }
            // Every pair, ambiguous or not, must also read back from UTF-8 as UTF-8.
            const Worksheet sheet = Worksheet::fromCsv(QString("P01," + name + ",D01\n").toUtf8());
            QVERIFY2(sheet.text(1, 2) == name && sheet.textFile()->encoding == TextEncoding::Utf8, qPrintable(name));
        }
    }
    // Requires more than fifty ambiguous pairs from the name lists, so the GBK branch above is
    // really tested.
    QVERIFY(ambiguous > 50);  // 郑强, 谢伟, 叶平, 卢强 …
}

void TestSpreadsheetReader::unclosedQuoteIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("row");
    // The quote opens in the second field of the first line and never closes.
    QTest::newRow("first row") << QByteArray("P01,\"张三,D01\nP02,李四,D01\n") << 1;
    // Rows count records, not lines. The two-line quoted value is row 1, B,1 is row 2, and the
    // quote opening at C is row 3.
    QTest::newRow("after a quoted field with a line break") << QByteArray("A,\"two\nlines\"\nB,1\nC,\"open\nD,2\n") << 3;
    // Both "" pairs are escapes, so the quote opened before say is still open at the end.
    QTest::newRow("doubled quotes do not close it") << QByteArray("A,1\n\"say \"\"hi\"\"\n") << 2;
}

void TestSpreadsheetReader::unclosedQuoteIsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, row);
    const QString path = m_dir.filePath("quote.csv");
    writeFile(path, bytes);
    try {
        Worksheet::read(path);
        QFAIL("took the rest of the file into one value");
    } catch (const SpreadsheetError &e) {
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
        // The message names the row where the unclosed quote began.
        QVERIFY2(e.message().contains(QStringLiteral("第 %1 行的引号没有结束").arg(row)), qPrintable(e.message()));
    }
}

void TestSpreadsheetReader::craftedFilesAreRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("says");
    const QString tooManyCells = QStringLiteral("的单元格超过 1000000 个");
    const QString tooMuchText = QStringLiteral("中的文字超过 16777216 个字符");

    QByteArray strings;
    // The <= makes MaxCells + 1 strings. No cell uses them, so the shared-string table alone must
    // count against the limit.
    for (int i = 0; i <= Worksheet::MaxCells; ++i)
        strings += "<si><t>a</t></si>";
    QString path = m_dir.filePath("strings.xlsx");
    writeWorkbook(path, {}, stringsXml(strings));
    QTest::newRow("xlsx: shared strings past the cell limit, none used") << path << tooManyCells;

    QByteArray rows;
    // MaxCells + 1 rows of one empty cell each: empty cells count against the limit too.
    for (int i = 0; i <= Worksheet::MaxCells; ++i)
        rows += "<row><c/></row>";
    path = m_dir.filePath("emptycells.xlsx");
    writeWorkbook(path, rows);
    QTest::newRow("xlsx: empty cells past the cell limit") << path << tooManyCells;

    path = m_dir.filePath("samerow.xlsx");
    // 1048577 copies, one more than 2^20, of a row numbered 7 and holding no cells. The row number
    // never advances, and this is called damaged, not too many cells.
    writeWorkbook(path, QByteArray("<row r=\"7\"/>").repeated(1048577));
    QTest::newRow("xlsx: one row again and again, no cells") << path << QStringLiteral("已损坏");

    strings.clear();
    // Seventeen strings of 1,000,000 characters make 17,000,000, past the 16777216 in the message.
    for (int i = 0; i < 17; ++i)
        strings += "<si><t>" + QByteArray(1000000, 'x') + "</t></si>";
    path = m_dir.filePath("text.xlsx");
    writeWorkbook(path, {}, stringsXml(strings));
    QTest::newRow("xlsx: text past its bound") << path << tooMuchText;

    path = m_dir.filePath("stretch.xlsx");
    // 2,097,152 characters in one text element, far below the text bound, yet still refused as
    // damaged.
    writeWorkbook(path, "<row><c t=\"inlineStr\"><is><t>" + QByteArray(2 * 1024 * 1024, 'x') + "</t></is></c></row>");
    QTest::newRow("xlsx: two megabytes without markup") << path << QStringLiteral("已损坏");

    path = m_dir.filePath("entities.xlsx");
    // Entity b would expand to 8 × 10 = 80 characters. The file is refused as damaged for
    // declaring entities at all, not for their size.
    writeXlsx(path, {{"[Content_Types].xml", ContentTypes},
                     {"_rels/.rels", PackageRels},
                     {"xl/workbook.xml", SingleSheetWorkbook},
                     {"xl/_rels/workbook.xml.rels", SingleSheetRels},
                     {"xl/sharedStrings.xml", stringsXml({})},
                     {"xl/worksheets/sheet1.xml", R"(<?xml version="1.0"?><!DOCTYPE w [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;">]>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row><c t="inlineStr"><is><t>&b;</t></is></c></row></sheetData></worksheet>)"}});
    QTest::newRow("xlsx: a document type declaring entities") << path << QStringLiteral("已损坏");

    QList<std::pair<QString, QByteArray>> parts{{"[Content_Types].xml", ContentTypes},
                                               {"_rels/.rels", PackageRels},
                                               {"xl/workbook.xml", SingleSheetWorkbook},
                                               {"xl/_rels/workbook.xml.rels", SingleSheetRels},
                                               {"xl/worksheets/sheet1.xml", sheetXml({})}};
    // Ten thousand empty parts: their count alone, not their size, is enough for a refusal.
    for (int i = 0; i < 10000; ++i)
        parts.append({QStringLiteral("xl/media/p%1.bin").arg(i), QByteArray()});
    path = m_dir.filePath("parts.xlsx");
    writeXlsx(path, parts);
    QTest::newRow("xlsx: ten thousand parts") << path << QStringLiteral("已损坏");

    path = m_dir.filePath("large.csv");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // One byte past MaxFileBytes. The message speaks of 64 MB.
        QVERIFY(f.resize(Worksheet::MaxFileBytes + 1));  // sparse: no time or room spent on it
    }
    QTest::newRow("csv: past the size bound") << path << QStringLiteral("太大（超过 64 MB）");

    path = m_dir.filePath("field.csv");
    // One value of MaxTextCharacters + 1 characters, in a file far below the size bound.
    writeFile(path, "A," + QByteArray(Worksheet::MaxTextCharacters + 1, 'x') + "\n");
    QTest::newRow("csv: one value past the text bound") << path << tooMuchText;
}

void TestSpreadsheetReader::craftedFilesAreRefused()
{
    QFETCH(QString, path);
    QFETCH(QString, says);
    try {
        Worksheet::read(path);
        QFAIL("read a crafted file");
    } catch (const SpreadsheetError &e) {
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
        QVERIFY2(e.message().contains(says), qPrintable(e.message()));
    }
}

void TestSpreadsheetReader::forbiddenCharacters_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("forbidden");  // in row 1, column 2
    QString path = m_dir.filePath("escapes.xlsx");
    // Only B1 is checked. Its _x0000_ escape puts a NUL into the value read.
    writeWorkbook(path, R"(<row r="1"><c r="A1" t="inlineStr"><is><t>A1</t></is></c><c r="B1" t="inlineStr"><is><t>A_x0000_1</t></is></c></row>
<row r="2"><c r="A2" t="inlineStr"><is><t>A2</t></is></c><c r="B2" t="inlineStr"><is><t>王_x000D_五</t></is></c></row>)");
    QTest::newRow("xlsx: NUL escaped") << path << "U+0000 空字符";
    path = m_dir.filePath("quoted.csv");
    // A line break is accepted inside a quoted value, and then named as forbidden.
    writeFile(path, "P01,\"张\n三\"\n");
    QTest::newRow("csv: line break in a quoted value") << path << "U+000A 换行符";
    path = m_dir.filePath("tab.csv");
    // The value holds character 0x1B, whatever the file's name says.
    writeFile(path, "P01,张\x1B三\n");
    QTest::newRow("csv: escape character") << path << "U+001B 控制字符";
    path = m_dir.filePath("clean.csv");
    // An empty result means nothing is forbidden. The emoji is a surrogate pair and must not be
    // taken for a lone surrogate.
    writeFile(path, "P01,张三 Müller 😀\n");
    QTest::newRow("csv: letters and a character beyond the first plane") << path << "";
}

void TestSpreadsheetReader::forbiddenCharacters()
{
    QFETCH(QString, path);
    QFETCH(QString, forbidden);
    // The reader gives values as the file holds them; imports refuse what they must not store.
    const Worksheet sheet = Worksheet::read(path);
    // The description names the code point and its kind, as in "U+0000 空字符".
    QCOMPARE(Worksheet::forbiddenCharacterIn(sheet.text(1, 2)), forbidden);
    // A lone high surrogate is reported even when other characters follow it.
    QCOMPARE(Worksheet::forbiddenCharacterIn(QString(QChar(0xD800)) + "x"), "U+D800 无效字符");
}

void TestSpreadsheetReader::xlsReaderOutputOutOfFormat_data()
{
    auto u32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char *>(&v), 4); };  // little-endian here
    // A text cell record of 15 bytes: T, row 1, column 1, a text length of 2, then the two bytes
    // ab.
    const QByteArray cell = "T" + u32(1) + u32(1) + u32(2) + "ab";
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("says");  // empty: read
    // The E record carries the number of cells before it, here 1.
    QTest::newRow("a cell and the end") << cell + "E" + u32(1) << "";
    // Split after five bytes, inside the row field, so the reader must join a record fed in two
    // calls.
    QTest::newRow("in pieces") << cell.left(5) + QByteArray("|") + cell.mid(5) + "E" + u32(1) << "";
    QTest::newRow("no end") << cell << "已损坏";
    QTest::newRow("the end miscounts") << cell + "E" + u32(2) << "已损坏";
    QTest::newRow("something after the end") << cell + "E" + u32(1) + "E" + u32(1) << "已损坏";
    QTest::newRow("an unknown record") << "X" + cell << "已损坏";
    // N with row 0 is refused, since rows count from 1.
    QTest::newRow("row 0") << "N" + u32(0) + u32(1) + QByteArray(8, '\0') + "E" + u32(1) << "已损坏";
    QTest::newRow("text past a cell's bound") << "T" + u32(1) + u32(1) + u32(XlsFrames::MaxTextBytes + 1) << "已损坏";
    // An R record carries one code byte, and PasswordProtected turns into the password wording.
    QTest::newRow("a refusal") << "R" + QByteArray(1, char(XlsFrames::PasswordProtected)) << "密码";
}

void TestSpreadsheetReader::xlsReaderOutputOutOfFormat()
{
    QFETCH(QByteArray, output);
    QFETCH(QString, says);
    ReadControl control;
    // "book.xls" is the name the sink's messages use.
    SpreadsheetFormats::CellSink sink("book.xls", control);
    SpreadsheetFormats::XlsReaderOutput reader(sink);
    try {
        // The data is fed in pieces at each '|'; rows without one are fed whole.
        for (const QByteArray &piece : output.split('|'))
            reader.feed(piece);
        // finish() is where a missing or miscounted end record is found.
        reader.finish();
        // Reaching this point on a row that expects a message means the reader took malformed
        // output.
        QVERIFY2(says.isEmpty(), "took output out of the format");
        // The sink's finish() gives the sheet built from the records.
        QCOMPARE(sink.finish().text(1, 1), "ab");
    } catch (const SpreadsheetError &e) {
        QVERIFY2(!says.isEmpty() && e.message().contains(says), qPrintable(e.message()));
    }
}

namespace {
// 900,000 rows of one cell each: within the bounds, and long enough to read in steps.
QString writeLongCsv(const QTemporaryDir &dir)
{
    const QString path = dir.filePath("long.csv");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray rows;
    // The values run from 1000000 to 1899999, all seven digits, so each row is 8 bytes and the
    // file 7,200,000 bytes.
    for (int i = 0; i < 900000; ++i)
        rows += QByteArray::number(1000000 + i) + '\n';
    f.write(rows);
    return path;
}
}

void TestSpreadsheetReader::loaderReadsOnAThreadAndReportsProgress()
{
    WorksheetLoader loader;
    QList<int> progress;
    // Progress is counted in thousandths.
    connect(&loader, &WorksheetLoader::progressed, this, [&](int permille) { progress << permille; });
    QSignalSpy finished(&loader, &WorksheetLoader::finished);
    // start() returns at once, with the reading still running.
    loader.start(writeLongCsv(m_dir));
    QVERIFY(loader.running());
    // wait() runs the event loop, so the signals from the reading thread are delivered.
    QVERIFY(finished.wait(60000));
    QVERIFY(!loader.running());
    QVERIFY(loader.sheet());
    QCOMPARE(loader.sheet()->rowCount(), 900000);
    QCOMPARE(loader.sheet()->text(900000, 1), "1899999");
    // More than two progress reports, never going back.
    QVERIFY(progress.size() > 2);
    QVERIFY(std::is_sorted(progress.begin(), progress.end()));

    // A refusal arrives the same way, as its message.
    loader.start(fixture("crashes-freexl.xls"));
    QVERIFY(finished.wait(60000));
    // After a refusal there is no sheet, and refusal() holds the message.
    QVERIFY(!loader.sheet());
    QVERIFY2(loader.refusal().contains("已损坏"), qPrintable(loader.refusal()));
}

void TestSpreadsheetReader::loaderCancels()
{
    const QString path = writeLongCsv(m_dir);
    WorksheetLoader loader;
    QSignalSpy finished(&loader, &WorksheetLoader::finished);
    loader.start(path);
    // Cancelled right after starting. finished still comes, and an empty refusal tells a cancel
    // from a refusal.
    loader.cancel();
    QVERIFY(finished.wait(60000));
    QVERIFY(loader.cancelled());
    QVERIFY(!loader.sheet());
    QVERIFY(loader.refusal().isEmpty());
    // A reading started over another one replaces it; only the last reports.
    loader.start(path);
    // The spy already holds the finish of the cancelled reading. A total of two means the reading
    // replaced by this start never reported.
    loader.start(fixture("cells.xls"));
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.size(), 2);
    // The sheet is the one from cells.xls, the last file started.
    QCOMPARE(loader.sheet()->text(1, 1), "A001");
    {
        WorksheetLoader going;
        going.start(path);
    }  // destroyed while reading: stopped and waited for
}

// Runs the tests under a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(TestSpreadsheetReader)
#include "test_spreadsheetreader.moc"
