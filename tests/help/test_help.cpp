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
    QTest::newRow("escapes and skipped groups") << QByteArray("{\\rtf1{\\*\\generator Writer;}{\\info{\\title t}}a\\{b\\}c\\\\d\\tab e}")
                                                << QString("a{b}c\\d\te");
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
    QVERIFY(RtfReader::read("{\\rtf1\\ansicpg936{\\colortbl ;\\red255\\green0\\blue0;}"
                            "\\fs36\\b Title\\b0\\par\\fs24\\i it\\i0 \\cf1 red\\cf0\\par}",
                            &doc));
    QTextCursor c(&doc);
    c.setPosition(1);
    QCOMPARE(c.charFormat().fontWeight(), int(QFont::Bold));
    QCOMPARE(c.charFormat().fontPointSize(), 18.0);
    const QTextBlock second = doc.findBlockByNumber(1);
    QCOMPARE(second.text(), QString("itred"));
    c.setPosition(second.position() + 1);
    QVERIFY(c.charFormat().fontItalic());
    QCOMPARE(c.charFormat().fontPointSize(), 12.0);
    c.setPosition(second.position() + 4);
    QCOMPARE(c.charFormat().foreground().color(), QColor(255, 0, 0));
    QVERIFY(!c.charFormat().fontItalic());

    QVERIFY(!RtfReader::read("plain text", &doc));
    QVERIFY(doc.isEmpty());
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
    QCOMPARE(viewer.view()->toPlainText(), HelpViewer::MissingText);

    HelpViewer noFolder(dir.path() + "/帮助文档");
    noFolder.load("物料库存.rtf");
    QCOMPARE(noFolder.view()->toPlainText(), HelpViewer::MissingText);
}

void TestHelp::shippedDocumentsRead()
{
    for (const QString caption : {"单位信息", "部门信息", "人员信息", "明细类别项目", "物料类别", "物料信息"}) {
        QTextDocument doc;
        QVERIFY2(RtfReader::readFile(QString(HELP_DIR) + "/" + caption + ".rtf", &doc), qPrintable(caption));
        QCOMPARE(doc.firstBlock().text(), caption);
        QVERIFY(doc.toPlainText().size() > 200);
        QVERIFY(!doc.toPlainText().contains('?'));
    }
}

QTEST_MAIN(TestHelp)
#include "test_help.moc"
