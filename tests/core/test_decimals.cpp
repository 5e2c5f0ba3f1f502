#include "testsupport.h"
#include "core/decimals.h"
#include <QtTest>

class TestDecimals : public QObject {
    Q_OBJECT
private slots:
    void rounding_data();
    void rounding();
};

void TestDecimals::rounding_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("fixed");
    QTest::newRow("half up, binary below") << 2.675 << 2 << "2.68";
    QTest::newRow("half away from zero") << -2.675 << 2 << "-2.68";
    QTest::newRow("sum noise") << 0.1 + 0.2 << 2 << "0.30";
    QTest::newRow("no negative zero") << -0.001 << 2 << "0.00";
    QTest::newRow("residue of a stock movement") << 0.1 + 0.2 - 0.3 << 6 << "0.000000";
    QTest::newRow("large money") << 123456789012.345 << 2 << "123456789012.35";
    QTest::newRow("four places") << 1.23455 << 4 << "1.2346";
    QTest::newRow("whole") << 7.0 << 0 << "7";
}

void TestDecimals::rounding()
{
    QFETCH(double, value);
    QFETCH(int, places);
    QFETCH(QString, fixed);
    QCOMPARE(Decimals::fixed(value, places), fixed);
    QCOMPARE(Decimals::round(value, places), fixed.toDouble());
}

QTEST_GUILESS_MAIN(TestDecimals)
#include "test_decimals.moc"
