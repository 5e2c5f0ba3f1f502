// Finding an item as a storekeeper types or scans it: code, bar code or mnemonic, in any letter case.
#include "stockfixture.h"
#include "testsupport.h"
#include "stock/itemlookup.h"
#include <QtTest>

using namespace StockFixture;

class TestItemLookup : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before every row of find, so logIn runs again for each case.
    void init() { logIn(); }
    void find_data();
    void find();
};

void TestItemLookup::find_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found");  // the item's code; empty: none
    QTest::newRow("code") << "AB1" << "AB1";
    QTest::newRow("code's twin typed exactly") << "ab1" << "ab1";
    // Ab1 equals neither twin as typed, so both match only when folded; AB1 comes first in
    // insertion order and in binary code order alike.
    QTest::newRow("neither twin typed exactly: the first by code") << "Ab1" << "AB1";
    QTest::newRow("code in small letters") << "q2" << "Q2";
    QTest::newRow("bar code") << "abc9" << "Q2";
    QTest::newRow("bar code in capitals") << "ABC9" << "Q2";
    QTest::newRow("bar code in mixed case") << "x7Y" << "AB1";
    QTest::newRow("mnemonic in small letters") << "qzb" << "Q2";
    // xy9 is K5's bar code exactly as stored and XY9's code only when folded: an exact match on a
    // bar code outranks a folded match on a code.
    QTest::newRow("bar code as scanned beats a code in another case") << "xy9" << "K5";
    QTest::newRow("code in another case beats a bar code in another case") << "Xy9" << "XY9";
    QTest::newRow("only ASCII letters fold") << "äq" << "";
    QTest::newRow("non-ASCII code as stored") << "ÄQ" << "ÄQ";
    QTest::newRow("retired, whatever the case") << "r1" << "";
    QTest::newRow("nothing") << "zz" << "";
}

void TestItemLookup::find()
{
    QFETCH(QString, typed);
    QFETCH(QString, found);
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    // Each entry is code, bar code, mnemonic and zt; R1's zt of 9 is what the retired row expects
    // to be skipped.
    const QList<QStringList> items = {{"AB1", "X7Y", "DYZ", "0"}, {"ab1", "", "", "0"}, {"Q2", "abc9", "QZB", "0"},
                                      {"ÄQ", "", "", "0"}, {"R1", "", "", "9"}, {"XY9", "", "", "0"}, {"K5", "xy9", "", "0"}};
    for (const QStringList &i : items)
        db.exec("insert into bgypb (bgypbh, bgypmc, jldwbh, txm, zjm, zt, dj) values (:c, :c, '01', :t, :m, :z, 1)",
                {{"c", i[0]}, {"t", i[1]}, {"m", i[2]}, {"z", i[3]}});
    const std::optional<FoundItem> item = ItemLookup(db).find(typed);
    QCOMPARE(item ? item->code : QString(), found);
    if (item)
        QCOMPARE(item->name, found);
}

QTEST_GUILESS_MAIN(TestItemLookup)
#include "test_itemlookup.moc"
