/*
 * Drives the preview dialog offscreen, using CSV files written into a temporary folder and a
 * workbook fixture. Each test builds the dialog from a file path, the expected column titles and
 * the label for its accept button. It then shows the dialog and waits with QTRY_VERIFY until
 * reading() turns false, and looks up child widgets by object name. Accepting the dialog hands the
 * sheet it read to takeSheet, while cancelling leaves none. SpreadsheetPreview::open reports a
 * refused file as a single message box, which MessageLog captures.
 */
#include "testsupport.h"
#include "widgets/spreadsheetpreview.h"
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStringEncoder>
#include <QTableWidget>
#include <QtTest>

// The real preview window, offscreen: the reading behind it, what it shows, and its buttons.
class TestSpreadsheetPreview : public QObject {
    Q_OBJECT
private slots:
    void showsTheRowsAsTheyWillBeRead();
    void changingTheEncodingReadsAgain();
    void workbooksHaveNoEncodingToChoose();
    void cancelStopsTheReading();
    void aRefusedFileIsAMessage();

private:
    // Writes the given bytes under m_dir and returns the path. QFile is closed when f leaves
    // scope. An unwritable path ends the run through qFatal.
    QString file(const QString &name, const QByteArray &bytes);
    // Lives as long as the test object; opening with WriteOnly truncates, so tests that reuse
    // persons.csv overwrite it.
    QTemporaryDir m_dir;
};

namespace {
const QStringList Columns{"人员编号", "人员姓名", "所属部门编号"};

QString cellText(QTableWidget *table, int row, int column)
{
    const QTableWidgetItem *item = table->item(row, column);
    // A cell that was never filled has no item and reads as empty text.
    return item ? item->text() : QString();
}

QByteArray gbk(const QString &text)
{
    // Encodes as GBK so the files are not UTF-8, which is what the encoding detection and the
    // encoding box are tested against.
    return QStringEncoder("GBK").encode(text);
}
}

QString TestSpreadsheetPreview::file(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
    return path;
}

void TestSpreadsheetPreview::showsTheRowsAsTheyWillBeRead()
{
    // The first record's quoted field spans a line break. With the 25 rows below, the file holds
    // 26 records, more than the preview shows.
    QByteArray rows = gbk("P00,\"王\n五\",D01\n");
    for (int i = 1; i <= 25; ++i)
        rows += gbk(QStringLiteral("P%1,郑强,D01\n").arg(i, 2, 10, QChar('0')));
    SpreadsheetPreviewDialog dialog({file("persons.csv", rows), Columns, "导入"});
    dialog.show();
    // Right after show the reading is still under way, and accepting stays disabled until it ends.
    QVERIFY(dialog.reading());
    QVERIFY(!child<QPushButton>(&dialog, "AcceptButton")->isEnabled());
    QTRY_VERIFY(!dialog.reading());
    auto *table = child<QTableWidget>(&dialog, "PreviewTable");
    QCOMPARE(table->columnCount(), 3);
    QCOMPARE(table->horizontalHeaderItem(1)->text(), "人员姓名");
    QCOMPARE(table->rowCount(), SpreadsheetPreview::Rows);
    // The embedded line break appears in the table as a visible marker, not as a real line break.
    QCOMPARE(cellText(table, 0, 1), "王[U+000A 换行符]五");  // as the import will refuse it, visibly
    QCOMPARE(cellText(table, 1, 0), "P01");
    QCOMPARE(cellText(table, 1, 1), "郑强");
    QCOMPARE(cellText(table, 19, 0), "P19");
    QCOMPARE(child<QLabel>(&dialog, "RowsNote")->text(), "文件共 26 行，这里是前 20 行。");
    QCOMPARE(child<QComboBox>(&dialog, "EncodingBox")->currentText(), "GBK");
    QCOMPARE(child<QLabel>(&dialog, "EncodingNote")->text(), "（自动识别）");
    QVERIFY(child<QLabel>(&dialog, "EncodingWarning")->isHidden());
    QVERIFY(child<QProgressBar>(&dialog, "ReadingProgress")->isHidden());
    QVERIFY(child<QPushButton>(&dialog, "AcceptButton")->isEnabled());
    QCOMPARE(child<QPushButton>(&dialog, "AcceptButton")->text(), "导入");
    child<QPushButton>(&dialog, "AcceptButton")->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const auto sheet = dialog.takeSheet();
    QVERIFY(sheet);
    // text takes a one-based row, then a column: (1, 2) is the first record's second field, and
    // (26, 1) is the last record's first field.
    QCOMPARE(sheet->text(1, 2), "王\n五");
    QCOMPARE(sheet->text(26, 1), "P25");
}

void TestSpreadsheetPreview::changingTheEncodingReadsAgain()
{
    SpreadsheetPreviewDialog dialog({file("persons.csv", gbk("P01,谢伟,D01\n")), Columns, "导入"});
    dialog.show();
    QTRY_VERIFY(!dialog.reading());
    auto *encoding = child<QComboBox>(&dialog, "EncodingBox");
    auto *table = child<QTableWidget>(&dialog, "PreviewTable");
    QCOMPARE(cellText(table, 0, 1), "谢伟");
    encoding->setCurrentIndex(encoding->findText("UTF-8"));
    // setCurrentIndex does not emit activated, which Qt emits only for user interaction, so the
    // test emits it to make the dialog read again.
    emit encoding->activated(encoding->currentIndex());  // as a choice of the user
    QTRY_VERIFY(!dialog.reading());
    // The same GBK bytes decoded as UTF-8 no longer give 谢伟.
    QVERIFY(cellText(table, 0, 1) != "谢伟");
    QCOMPARE(encoding->currentText(), "UTF-8");
    // The "automatically detected" note is empty once the user chooses the encoding by hand.
    QCOMPARE(child<QLabel>(&dialog, "EncodingNote")->text(), "");
    QVERIFY(!child<QLabel>(&dialog, "EncodingWarning")->isHidden());
    QVERIFY(child<QLabel>(&dialog, "EncodingWarning")->text().contains("Big5"));
    child<QPushButton>(&dialog, "AcceptButton")->click();
    // The taken sheet carries the encoding that was chosen, not the one that was detected.
    QCOMPARE(dialog.takeSheet()->textFile()->encoding, TextEncoding::Utf8);
}

void TestSpreadsheetPreview::workbooksHaveNoEncodingToChoose()
{
    SpreadsheetPreviewDialog dialog({QStringLiteral(FIXTURES_DIR "/cells.xls"), {"财务编号", "净值"}, "读取"});
    dialog.show();
    QTRY_VERIFY(!dialog.reading());
    QVERIFY(child<QComboBox>(&dialog, "EncodingBox")->isHidden());
    QVERIFY(child<QLabel>(&dialog, "EncodingWarning")->isHidden());
    auto *table = child<QTableWidget>(&dialog, "PreviewTable");
    // The long number comes back as its digits, with no exponent.
    QCOMPARE(table->rowCount(), 6);
    QCOMPARE(cellText(table, 1, 0), "1234567890");
    QCOMPARE(cellText(table, 1, 1), "1234.5678");
}

// A long file is read on a worker thread: the window is there at once with its progress, and
// "取消" ends the reading.
void TestSpreadsheetPreview::cancelStopsTheReading()
{
    QByteArray rows;
    // Each row is 10 bytes, about 9 MB in all, so the reading is still running when the cancel
    // button is clicked.
    for (int i = 0; i < 900000; ++i)
        rows += QByteArray::number(1000000 + i) + ",x\n";
    SpreadsheetPreviewDialog dialog({file("long.csv", rows), Columns, "导入"});
    dialog.show();
    QVERIFY(dialog.reading());
    QVERIFY(child<QProgressBar>(&dialog, "ReadingProgress")->isVisible());
    QVERIFY(child<QPushButton>(&dialog, "CancelButton")->isEnabled());
    child<QPushButton>(&dialog, "CancelButton")->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.takeSheet());
    // Cancelling is not a refusal, so no refusal text is left.
    QVERIFY(dialog.refusal().isEmpty());
}

void TestSpreadsheetPreview::aRefusedFileIsAMessage()
{
    // The quote opened in the first row's second field never closes.
    const QString path = file("open.csv", "P01,\"张三,D01\n");
    MessageLog messages;
    // The expectation is set before the call because the message box appears while
    // SpreadsheetPreview::open is still running.
    messages.expect(QRegularExpression("第 1 行的引号没有结束"));
    // Through the window, as an import opens it: the dialog closes and the message names the row.
    const auto sheet = SpreadsheetPreview::open(nullptr, {path, Columns, "导入"});
    QVERIFY(!sheet);
    QCOMPARE(messages.boxes.size(), 1);
    QVERIFY2(messages.texts()[0].contains("第 1 行的引号没有结束"), qPrintable(messages.texts()[0]));
}

QTEST_MAIN(TestSpreadsheetPreview)
#include "test_spreadsheetpreview.moc"
