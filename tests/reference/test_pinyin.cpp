/*
 * Checks Pinyin::initials, which maps each character of a text to letters. The default run gives
 * one initial per Chinese character, keeps ASCII letters and digits, maps numbered forms to digits
 * and Greek letters to Latin, and writes '?' for punctuation with no value. The four options
 * (whole syllables, the '?' mark, keeping symbols, and a length limit) are tried one by one.
 * Invisible characters, lone surrogates and characters outside GBK must give nothing or a single
 * replacement, never shift what follows. The last test requires the initials of a joined text to
 * equal the joined initials of its parts, for fixed and random splits.
 */
#include "testsupport.h"
#include "reference/pinyin.h"
#include <QRandomGenerator>
#include <QtTest>

class TestPinyin : public QObject {
    Q_OBJECT
private slots:
    void programSwitches_data();
    void programSwitches();
    void otherSwitches_data();
    void otherSwitches();
    void invisibleAndBrokenCharacters_data();
    void invisibleAndBrokenCharacters();
    void joinedTextsJoinInitials_data();
    void joinedTextsJoinInitials();
};

void TestPinyin::programSwitches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("initials");
    QTest::newRow("chinese and ascii") << "打印纸A4" << "DYZA4";
    QTest::newRow("full-width brackets dropped") << "复印纸（A4）" << "FYZA4";
    // 、 has no letter, so the default run writes '?' for it in place.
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
    // Greek letters give Latin letters, some of them two: Θ gives TH, Φ gives PH and ψ gives PS.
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
    // whole spells out full syllables; ü comes out as V. With the mark off, 、 vanishes instead of
    // giving '?'. Keeping symbols turns full-width brackets into ASCII ones. The limit cuts the
    // result after that many letters, in whole mode as well.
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

namespace {
// Single halves of a surrogate pair, used to build broken UTF-16.
const QString lowSurrogate(QChar(0xDC00));
const QString highSurrogate(QChar(0xD840));
}

void TestPinyin::invisibleAndBrokenCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("symbols");
    QTest::addColumn<QString>("initials");
    // Format characters show nothing and give nothing, even when symbols are kept.
    for (const char16_t invisible : {u'\u200B', u'\u200D', u'\u00AD', u'\uFE0F', u'\u2060', u'\uFEFF', u'\u200C'}) {
        const QString name = QString("办%1公用品").arg(QChar(invisible));
        QTest::addRow("U+%04X", unsigned(invisible)) << name << false << "BGYP";
        QTest::addRow("U+%04X, symbols kept", unsigned(invisible)) << name << true << "BGYP";
    }
    QTest::newRow("several in a row") << QString("打\u200B\u200D\u2060印纸\u00ADA4") << false << "DYZA4";
    QTest::newRow("only invisible") << QString("\u200B\uFE0F") << true << "";
    // A lone surrogate half is nothing GBK can hold: the conversion's '?' byte, a symbol.
    QTest::newRow("lone low surrogate") << "办" + lowSurrogate + "公用品" << false << "BGYP";
    QTest::newRow("lone high surrogate") << "办" + highSurrogate + "公用品" << false << "BGYP";
    QTest::newRow("lone high surrogate at the end") << "办公" + highSurrogate << false << "BG";
    // With symbols kept, the broken half shows as the one '?' it converts to, between B and G.
    QTest::newRow("lone surrogate, symbols kept") << "办" + lowSurrogate + "公" << true << "B?G";
    // Characters outside GBK are the same replacement byte; none of them shifts what follows.
    QTest::newRow("emoji") << QString("办😀公用品") << false << "BGYP";
    QTest::newRow("emoji, symbols kept") << QString("办😀公") << true << "B?G";
    QTest::newRow("rare ideograph outside GBK") << QString("办𠀀公") << false << "BG";
}

void TestPinyin::invisibleAndBrokenCharacters()
{
    QFETCH(QString, text);
    QFETCH(bool, symbols);
    QFETCH(QString, initials);
    QCOMPARE(Pinyin::initials(text, {false, true, symbols, 255}), initials);
}

void TestPinyin::joinedTextsJoinInitials_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::newRow("chinese and ascii") << "打印" << "纸A4";
    QTest::newRow("invisible at the join") << QString("办\u200B") << QString("\u200D公用品");
    QTest::newRow("lone surrogates on both sides") << "文" + lowSurrogate << highSurrogate + "件";
    QTest::newRow("emoji and full-width") << QString("😀办") << QString("（Ａ４）");
    QTest::newRow("numbered forms and greek") << QString("①ⅲ") << QString("αΩ号");
    QTest::newRow("punctuation") << QString("纸张、") << QString("笔。");
    QTest::newRow("empty first") << "" << "打印纸";
    // Mixed pieces drawn from a fixed seed: every split of every text keeps the rule.
    const QStringList pieces = {"办", "公", "用", "品", "A", "4", "-", "\u200B", "\u00AD", "\uFE0F", "\u2060",
                                "（", "①", "Ω", "😀", lowSurrogate, "、", "ａ", " ", "绿"};
    // The fixed seed makes the 40 random rows the same on every run. Each text has 1 to 11 pieces
    // and a split anywhere from 0 to its length.
    QRandomGenerator random(2009);
    for (int n = 0; n < 40; ++n) {
        QString text;
        const int length = random.bounded(1, 12);
        for (int i = 0; i < length; ++i)
            text += pieces[random.bounded(int(pieces.size()))];
        qsizetype split = random.bounded(int(text.size()) + 1);
        if (split > 0 && split < text.size() && text[split - 1].isHighSurrogate() && text[split].isLowSurrogate())
            ++split;  // a pair split in two is two lone halves, not the character
        QTest::addRow("random %d", n) << text.left(split) << text.mid(split);
    }
}

void TestPinyin::joinedTextsJoinInitials()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    // The rule is checked under the default options, with whole syllables and symbols, and with
    // symbols but no mark.
    for (const Pinyin::Options &options : {Pinyin::Options{false, true, false, 255}, Pinyin::Options{true, true, true, 255},
                                           Pinyin::Options{false, false, true, 255}})
        QCOMPARE(Pinyin::initials(a + b, options), Pinyin::initials(a, options) + Pinyin::initials(b, options));
}

QTEST_GUILESS_MAIN(TestPinyin)
#include "test_pinyin.moc"
