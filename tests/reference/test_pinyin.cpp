#include "reference/pinyin.h"
#include <QtTest>

class TestPinyin : public QObject {
    Q_OBJECT
private slots:
    void programSwitches_data();
    void programSwitches();
    void otherSwitches_data();
    void otherSwitches();
};

void TestPinyin::programSwitches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("initials");
    QTest::newRow("chinese and ascii") << "打印纸A4" << "DYZA4";
    QTest::newRow("full-width brackets dropped") << "复印纸（A4）" << "FYZA4";
    QTest::newRow("punctuation has no value") << "纸张、笔" << "ZZ?B";
    QTest::newRow("circled number") << "①号" << "1H";
    QTest::newRow("lower-case ascii") << "abc-12" << "ABC12";
    QTest::newRow("small roman numeral") << "ⅲ" << "3";
    QTest::newRow("full stop number 20") << "⒛" << "20";
    QTest::newRow("parenthesised 15") << "⒂" << "15";
    QTest::newRow("ideographic 10") << "㈩" << "10";
    QTest::newRow("roman 12") << "Ⅻ" << "12";
    QTest::newRow("row 0xA2, other code") << "€" << "";
    QTest::newRow("full-width letter keeps case") << "ａＢ" << "aB";
    QTest::newRow("greek") << "αΘΦψΩ" << "ATHPHPSO";
    QTest::newRow("u with umlaut") << "绿女" << "LN";
    QTest::newRow("empty") << "" << "";
}

void TestPinyin::programSwitches()
{
    QFETCH(QString, text);
    QFETCH(QString, initials);
    QCOMPARE(Pinyin::initials(text), initials);
}

void TestPinyin::otherSwitches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("mark");
    QTest::addColumn<bool>("symbols");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("initials");
    QTest::newRow("whole syllables") << "打印纸" << true << true << false << 255 << "DAYINZHI";
    QTest::newRow("u umlaut as V") << "绿" << true << true << false << 255 << "LV";
    QTest::newRow("no mark") << "纸张、笔" << false << false << false << 255 << "ZZB";
    QTest::newRow("keep symbols") << "A-4（B）" << false << true << true << 255 << "A-4(B)";
    QTest::newRow("limit") << "打印纸A4" << false << true << false << 3 << "DYZ";
    QTest::newRow("limit on whole") << "打印纸" << true << true << false << 5 << "DAYIN";
}

void TestPinyin::otherSwitches()
{
    QFETCH(QString, text);
    QFETCH(bool, whole);
    QFETCH(bool, mark);
    QFETCH(bool, symbols);
    QFETCH(int, limit);
    QFETCH(QString, initials);
    QCOMPARE(Pinyin::initials(text, {whole, mark, symbols, limit}), initials);
}

QTEST_GUILESS_MAIN(TestPinyin)
#include "test_pinyin.moc"
