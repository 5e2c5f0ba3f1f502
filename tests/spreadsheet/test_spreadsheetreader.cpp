#include "testsupport.h"
#include "spreadsheet/spreadsheetreader.h"
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>
#include <zip.h>

// Declared before the XML texts below: moc does not read past raw string literals.
class TestSpreadsheetReader : public QObject {
    Q_OBJECT
private slots:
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

private:
    QTemporaryDir m_dir;
};

namespace {
QString fixture(const QString &name)
{
    return QStringLiteral(FIXTURES_DIR "/") + name;
}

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
    zip_t *archive = zip_open(path.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(archive);
    for (const auto &[name, bytes] : parts) {
        zip_source_t *source = zip_source_buffer_create(nullptr, 0, 0, nullptr);
        zip_source_begin_write(source);
        zip_source_write(source, bytes.constData(), bytes.size());
        zip_source_commit_write(source);
        QVERIFY(zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE) >= 0);
    }
    QCOMPARE(zip_close(archive), 0);
}

const QByteArray ContentTypes = R"(<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)";
const QByteArray PackageRels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>)";
// The second tab comes first in the archive's relationships: the reader must follow the tab order.
const QByteArray Workbook = R"(<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="净值" sheetId="7" r:id="rId9"/><sheet name="other" sheetId="1" r:id="rId1"/></sheets></workbook>)";
const QByteArray WorkbookRels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/sheet2.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>
</Relationships>)";
const QByteArray SharedStrings = R"(<?xml version="1.0" encoding="UTF-8"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="2" uniqueCount="2">
<si><t>CW-01</t></si>
<si><r><rPr><b/></rPr><t xml:space="preserve">财务 </t></r><r><t>编号</t></r><rPh sb="0" eb="2"><t>CAIWU</t></rPh></si>
</sst>)";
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
    writeFile(csv, QByteArray("\xEF\xBB\xBF") + "A001,100\n1234567890,1234.5678\n00123,56.78\n甲,,,3\n\n财务编号,-0.25\n");

    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");
    QTest::addColumn<bool>("isNumber");
    for (const QString &file : {fixture("cells.xls"), fixture("cells.xlsx"), csv}) {
        const QString kind = QFileInfo(file).suffix();
        auto row = [&](const char *what, int r, int c, const QString &text, double number, bool isNumber) {
            QTest::addRow("%s %s", qPrintable(kind), what) << file << r << c << text << number << isNumber;
        };
        row("code as text", 1, 1, "A001", 0, false);
        row("whole number", 1, 2, "100", 100, true);
        row("large whole number has no exponent", 2, 1, "1234567890", 1234567890, true);
        row("fraction", 2, 2, "1234.5678", 1234.5678, true);
        row("leading zeros kept", 3, 1, "00123", 123, true);
        row("number stored as text", 3, 2, "56.78", 56.78, true);
        row("sparse row, first cell", 4, 1, "甲", 0, false);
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
    const double read = sheet.number(row, column, &ok);
    QCOMPARE(ok, isNumber);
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
    const Worksheet sheet = Worksheet::read(path);
    QCOMPARE(sheet.text(1, 1), "CW-01");
    QCOMPARE(sheet.text(1, 2), "1500");
    QCOMPARE(sheet.text(1, 3), "TRUE");
    QCOMPARE(sheet.number(1, 3), 1.0);
    QCOMPARE(sheet.text(2, 1), "财务 编号");  // rich text runs joined, the phonetic guide left out
    QCOMPARE(sheet.cell(2, 2).kind, SpreadsheetCell::Kind::Empty);
    QCOMPARE(sheet.text(2, 3), "#DIV/0!");
    QCOMPARE(sheet.text(2, 4), "CW-01");
    QCOMPARE(sheet.text(3, 1), "");
    QCOMPARE(sheet.text(4, 28), "line\r\ntwo");
    QCOMPARE(sheet.cell(4, 1).kind, SpreadsheetCell::Kind::Empty);  // styled but empty
    QCOMPARE(sheet.rowCount(), 4);
}

void TestSpreadsheetReader::csvText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("row1");
    QTest::addColumn<QStringList>("row2");
    QStringEncoder gbk("GBK");
    QTest::newRow("comma, quoted fields") << QByteArray("\"A,1\",\"say \"\"hi\"\"\",\"two\nlines\"\r\nB,,\"\"\r\n")
                                          << QStringList{"A,1", "say \"hi\"", "two\nlines"} << QStringList{"B", "", ""};
    QTest::newRow("tab, as the first line uses") << QByteArray("A,1\t10\nB\t2,5\n") << QStringList{"A,1", "10"}
                                                 << QStringList{"B", "2,5"};
    QTest::newRow("utf-8 without byte-order mark") << QString("设备,1\n净值,2").toUtf8() << QStringList{"设备", "1"}
                                                   << QStringList{"净值", "2"};
    QTest::newRow("gbk from a Chinese Windows") << QByteArray(gbk.encode(QString("设备,1\r\n净值,2\r\n")))
                                                << QStringList{"设备", "1"} << QStringList{"净值", "2"};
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
    QCOMPARE(sheet.rowCount(), 2);
    for (int c = 0; c < row1.size(); ++c)
        QCOMPARE(sheet.text(1, c + 1), row1[c]);
    for (int c = 0; c < row2.size(); ++c)
        QCOMPARE(sheet.text(2, c + 1), row2[c]);
    QCOMPARE(sheet.text(1, row1.size() + 1), "");
}

void TestSpreadsheetReader::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 3.0 << "3";
    QTest::newRow("ten digits") << 1234567890.0 << "1234567890";
    QTest::newRow("twenty digits") << 1e20 << "100000000000000000000";
    QTest::newRow("negative zero") << -0.0 << "0";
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
    QByteArray flipped = good;  // a byte of every compressed member changed: checksums no longer match
    for (qsizetype i = 200; i < flipped.size() - 400; i += 97)
        flipped[i] = char(flipped[i] ^ 0x5A);
    QByteArray encrypted("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    encrypted += QByteArray(2048, '\x01');
    QByteArray otherZip;
    {
        const QString path = m_dir.filePath("notes.zip");
        writeXlsx(path, {{"readme.txt", "hello"}});
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        otherZip = f.readAll();
    }
    QTest::newRow("truncated xlsx") << file("cut.xlsx", good.left(good.size() / 2)) << "已损坏";
    QTest::newRow("xlsx with changed bytes") << file("flipped.xlsx", flipped) << "已损坏";
    QTest::newRow("truncated xls") << file("cut.xls", xls.left(1536)) << "已损坏";
    QTest::newRow("empty xlsx") << file("empty.xlsx", {}) << "已损坏";
    QTest::newRow("text named xls") << file("page.xls", "<html><body>净值</body></html>") << "已损坏";
    QTest::newRow("password-protected xlsx") << file("secret.xlsx", encrypted) << "密码";
    QTest::newRow("zip that is no workbook") << file("notes.xlsx", otherZip) << "不是可以读取的电子表格";
    QTest::newRow("picture") << file("photo.jpg", "\xFF\xD8\xFF\xE0 JFIF") << "不是可以读取的电子表格";
    QTest::newRow("binary named csv") << file("binary.csv", QByteArray("a,b\0\x01\x02", 7)) << "不是可以读取的电子表格";
    QTest::newRow("missing") << m_dir.filePath("gone.xls") << "找不到";
}

void TestSpreadsheetReader::badFilesNameTheFile()
{
    QFETCH(QString, path);
    QFETCH(QString, says);
    try {
        Worksheet::read(path);
        QFAIL("read a bad file without complaint");
    } catch (const SpreadsheetError &e) {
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
    writeFile(path, QByteArray(Worksheet::MaxCells + 1, 'x').replace(QByteArray("x"), QByteArray("1,")));
    try {
        Worksheet::read(path);
        QFAIL("read more cells than the limit");
    } catch (const SpreadsheetError &e) {
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(TestSpreadsheetReader)
#include "test_spreadsheetreader.moc"
