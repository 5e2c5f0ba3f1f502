/*
 * Tests the help pages: RtfReader turns RTF bytes into a QTextDocument, and HelpViewer loads a
 * named file from its folder into a read-only view. Data-driven rows feed `readsText`,
 * `malformedInput` and `manyGroupsParse`, each of which parses into a fresh document and compares
 * the plain text. `keepsCharacterFormats` checks the character formats, and `shippedDocumentsRead`
 * opens every help file under HELP_DIR.
 */
#include "testsupport.h"
#include "help/helpviewer.h"
#include "help/rtfreader.h"
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

class TestHelp : public QObject {
    Q_OBJECT
private slots:
    void readsText_data();
    void readsText();
    void keepsCharacterFormats();
    void malformedInput_data();
    void malformedInput();
    void manyGroupsParse_data();
    void manyGroupsParse();
    void viewerShowsDocumentOrMissingLine();
    void shippedDocumentsRead();
};

void TestHelp::readsText_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    // 帮助 is B0EF D6FA in GBK.
    QTest::newRow("gbk bytes") << QByteArray("{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}"
                                             "\\f0 \\'b0\\'ef\\'d6\\'fa\\par second}")
                               << QString("帮助\nsecond");
    QTest::newRow("unicode with fallback") << QByteArray("{\\rtf1\\ansi\\uc1\\u24110?\\u21161?\\par}")
                                           << QString("帮助\n");
    QTest::newRow("negative unicode, two fallback bytes") << QByteArray("{\\rtf1\\uc2\\u-26792\\'b0\\'a1 x}")
                                                           << QString(QChar(0x9758)) + " x";
    // Groups starting with \* and the \info group are dropped whole, so "Writer" and "t" never
    // reach the text.
    QTest::newRow("escapes and skipped groups") << QByteArray("{\\rtf1{\\*\\generator Writer;}{\\info{\\title t}}a\\{b\\}c\\\\d\\tab e}")
                                                << QString("a{b}c\\d\te");
    // Bytes above 0x7f outside a \' escape are still decoded with the \ansicpg code page.
    QTest::newRow("raw gbk bytes") << QByteArray("{\\rtf1\\ansicpg936 ") + QByteArray("\xb0\xef\xd6\xfa") + "}"
                                   << QString("帮助");
}

void TestHelp::readsText()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QTextDocument doc;
    QVERIFY(RtfReader::read(rtf, &doc));
    QCOMPARE(doc.toPlainText(), text);
}

void TestHelp::keepsCharacterFormats()
{
    QTextDocument doc;
    // \fs counts half-points, so 36 becomes 18 pt and 24 becomes 12 pt. \cf1 picks the second
    // colour table entry, because the first entry before ';' is empty.
    QVERIFY(RtfReader::read("{\\rtf1\\ansicpg936{\\colortbl ;\\red255\\green0\\blue0;}"
                            "\\fs36\\b Title\\b0\\par\\fs24\\i it\\i0 \\cf1 red\\cf0\\par}",
                            &doc));
    QTextCursor c(&doc);
    // charFormat() reports the character before the cursor, so position 1 is the 'T' of "Title".
    c.setPosition(1);
    QCOMPARE(c.charFormat().fontWeight(), int(QFont::Bold));
    QCOMPARE(c.charFormat().fontPointSize(), 18.0);
    const QTextBlock second = doc.findBlockByNumber(1);
    QCOMPARE(second.text(), QString("itred"));
    c.setPosition(second.position() + 1);
    QVERIFY(c.charFormat().fontItalic());
    QCOMPARE(c.charFormat().fontPointSize(), 12.0);
    // Offset 4 in "itred" is after 'e', inside "red", where \i0 has already ended the italics.
    c.setPosition(second.position() + 4);
    QCOMPARE(c.charFormat().foreground().color(), QColor(255, 0, 0));
    QVERIFY(!c.charFormat().fontItalic());

    // The same document is reused here, so a refused input must also clear what the earlier read
    // put in.
    QVERIFY(!RtfReader::read("plain text", &doc));
    QVERIFY(doc.isEmpty());
}

void TestHelp::malformedInput_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    QTest::newRow("unclosed groups") << QByteArray("{\\rtf1 {{{\\b a") << QString("a");
    QTest::newRow("too many closing braces") << QByteArray("{\\rtf1 a}}}}b") << QString("ab");
    QTest::newRow("hex escape cut off at the end") << QByteArray("{\\rtf1 a\\'b") << QString("a");
    QTest::newRow("hex escape not hex") << QByteArray("{\\rtf1 a\\'zzb}") << QString("ab");
    QTest::newRow("hex escape with a blank") << QByteArray("{\\rtf1 a\\'4 b}") << QString("ab");
    QTest::newRow("backslash at the end") << QByteArray("{\\rtf1 a\\") << QString("a");
    QTest::newRow("control word at the end") << QByteArray("{\\rtf1 a\\par") << QString("a\n");
    QTest::newRow("unicode out of range") << QByteArray("{\\rtf1 a\\u99999999999 b}") << QString("ab");
    QTest::newRow("unicode zero") << QByteArray("{\\rtf1 a\\u0?b}") << QString("ab");
    QTest::newRow("negative skip count") << QByteArray("{\\rtf1\\uc-5\\u24110 xy}") << QString("帮xy");
    QTest::newRow("huge font size") << QByteArray("{\\rtf1\\fs2147483647 big\\fs-8 small}") << QString("bigsmall");
    QTest::newRow("colour index past the table") << QByteArray("{\\rtf1{\\colortbl;\\red1;}\\cf99 c\\cf-3 d}") << QString("cd");
    // -10179 + 65536 = 0xD83D, a high surrogate with no partner. It is kept as it is rather than
    // dropped.
    QTest::newRow("lone surrogate") << QByteArray("{\\rtf1 a\\u-10179?b}") << QString("a") + QChar(0xD83D) + "b";
    QTest::newRow("only the opening") << QByteArray("{\\rtf") << QString();
}

void TestHelp::malformedInput()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QTextDocument doc;
    QVERIFY(RtfReader::read(rtf, &doc));
    QCOMPARE(doc.toPlainText(), text);
    for (QTextBlock b = doc.firstBlock(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const double size = it.fragment().charFormat().fontPointSize();
            // Every fragment's size must lie within 4 to 144 points, including rows such as
            // \fs2147483647 and \fs-8.
            QVERIFY2(size >= 4 && size <= 144, qPrintable(QString::number(size)));
        }
}

void TestHelp::manyGroupsParse_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    const int n = 100000;
    // Many small groups in one paragraph: the shape that used to take time growing with the square.
    QByteArray flat("{\\rtf1\\ansicpg936 ");
    for (int i = 0; i < n; ++i)
        flat += (i % 2) ? "{\\b x}" : "{\\i\\'b0\\'ef}";
    flat += '}';
    QTest::newRow("100000 groups in one paragraph") << flat << QString("帮x").repeated(n / 2);
    QByteArray paragraphs("{\\rtf1 ");
    for (int i = 0; i < n; ++i)
        paragraphs += "{\\qc y}\\par ";
    paragraphs += '}';
    QTest::newRow("100000 one-group paragraphs") << paragraphs << QString("y\n").repeated(n);
    const int depth = 20000;
    // A 20000-level nesting must still parse and return only the single character inside.
    QTest::newRow("groups nested 20000 deep") << "{\\rtf1 " + QByteArray(depth, '{') + "z" + QByteArray(depth, '}') + "}"
                                              << QString("z");
}

void TestHelp::manyGroupsParse()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QTextDocument doc;
    QVERIFY(RtfReader::read(rtf, &doc));
    QCOMPARE(doc.toPlainText(), text);
}

void TestHelp::viewerShowsDocumentOrMissingLine()
{
    QTemporaryDir dir;
    QFile f(dir.path() + "/物料库存.rtf");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("{\\rtf1\\ansicpg936 \\'b0\\'ef\\'d6\\'fa}");
    f.close();

    HelpViewer viewer(dir.path());
    QCOMPARE(viewer.windowTitle(), QString("系统帮助"));
    QVERIFY(viewer.view()->isReadOnly());
    viewer.load("物料库存.rtf");
    QCOMPARE(viewer.view()->toPlainText(), QString("帮助"));
    viewer.load("设备查询.rtf");
    const QString missing = "系统错误，帮助文件不存在";
    QCOMPARE(viewer.view()->toPlainText(), missing);

    // A folder that does not exist gives the same line as a missing file, not an error.
    HelpViewer noFolder(dir.path() + "/帮助文档");
    noFolder.load("物料库存.rtf");
    QCOMPARE(noFolder.view()->toPlainText(), missing);
}

void TestHelp::shippedDocumentsRead()
{
    for (const QString caption : {"单位信息", "部门信息", "人员信息", "明细类别项目", "物料类别", "物料信息", "物料库存", "库存提醒",
                                  "设备查询", "设备登记", "操作日志"}) {
        QTextDocument doc;
        QVERIFY2(RtfReader::readFile(QString(HELP_DIR) + "/" + caption + ".rtf", &doc), qPrintable(caption));
        QCOMPARE(doc.firstBlock().text(), caption);
        QVERIFY(doc.toPlainText().size() > 200);
        QVERIFY(!doc.toPlainText().contains('?'));
    }
}

QTEST_MAIN(TestHelp)
#include "test_help.moc"
