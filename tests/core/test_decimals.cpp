/*
 * Checks Decimals::fixed and Decimals::round against a table of values whose correct text is
 * known. It then checks that Decimals::round agrees with a reference rounding on many random
 * amounts and near-half values. The reference writes the scaled value with 15 significant digits,
 * reads it back and rounds halves away from zero. rounding_data feeds rounding through QFETCH, one
 * row at a time.
 */
#include "testsupport.h"
#include "core/decimals.h"
#include <QtTest>
#include <charconv>
#include <cmath>

class TestDecimals : public QObject {
    Q_OBJECT
private slots:
    void rounding_data();
    void rounding();
    void shortcutAgreesWithTheDigits();
};

void TestDecimals::rounding_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("fixed");
    // 2.675 is stored as a double slightly below 2.675, so rounding the binary value would give
    // 2.67; the expected 2.68 requires rounding on the decimal digits.
    QTest::newRow("half up, binary below") << 2.675 << 2 << "2.68";
    QTest::newRow("half away from zero") << -2.675 << 2 << "-2.68";
    QTest::newRow("sum noise") << 0.1 + 0.2 << 2 << "0.30";
    // -0.001 rounds to a negative zero, and the text must not carry its minus sign.
    QTest::newRow("no negative zero") << -0.001 << 2 << "0.00";
    // 0.1 + 0.2 - 0.3 leaves a tiny positive residue rather than zero; at six places it must print
    // as plain zeros.
    QTest::newRow("residue of a stock movement") << 0.1 + 0.2 - 0.3 << 6 << "0.000000";
    // This value has 15 significant digits, the most the reference keeps, and the final 5 must
    // still round up.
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
    // The numeric result must equal the double parsed from the expected text, so round and fixed
    // cannot drift apart.
    QCOMPARE(Decimals::round(value, places), fixed.toDouble());
}

// Most numbers are rounded without writing them out; every one must come out as through the 15
// written digits: random amounts, and values a few units of the last place either side of a half.
void TestDecimals::shortcutAgreesWithTheDigits()
{
    // The reference multiplies by 10^places and writes the product with 15 significant digits.
    // Reading that text back drops the binary noise past the 15th digit, so a product just below
    // 267.5 becomes 267.5 and std::round then gives 268.
    const auto throughDigits = [](double value, int places) {
        const double scale = std::pow(10.0, places);
        char text[32];
        double scaled = value * scale;
        const auto written = std::to_chars(text, text + sizeof text, scaled, std::chars_format::general, 15);
        std::from_chars(text, written.ptr, scaled);
        const double r = std::round(scaled) / scale;
        // A negative value that rounds to zero comes back as +0.0, so the reference never returns
        // -0.0.
        return r == 0 ? 0.0 : r;
    };
    // The fixed seed makes every run check the same values.
    QRandomGenerator random(7);
    QList<double> values;
    for (int i = 0; i < 20000; ++i)
        values << (random.generateDouble() - 0.3) * std::pow(10.0, random.bounded(-3, 9));
    for (int places : {0, 2, 4, 6})
        for (int i = 0; i < 2000; ++i) {
            // The base value is an integer plus 0.5, divided by 10^places, so it sits on a half of
            // the last kept place; for example, 1234.5 at two places gives 12.345.
            double tie = (random.bounded(2000000) - 1000000 + 0.5) / std::pow(10.0, places);
            for (int step = 0; step < 4; ++step) {
                values << tie << -tie;
                // Each pass adds the value and its negation, then moves the value by one
                // representable double with std::nextafter; the direction depends on step.
                tie = std::nextafter(tie, step < 2 ? 1e300 : -1e300);
            }
        }
    // Every value is checked at all four place counts. The first mismatch fails the test and
    // prints both results with 17 significant digits, enough to tell any two doubles apart.
    for (int places : {0, 2, 4, 6})
        for (const double v : values)
            if (Decimals::round(v, places) != throughDigits(v, places))
                QFAIL(qPrintable(QStringLiteral("%1 to %2 places: %3, through the digits %4")
                                     .arg(v, 0, 'g', 17).arg(places).arg(Decimals::round(v, places), 0, 'g', 17)
                                     .arg(throughDigits(v, places), 0, 'g', 17)));
}

QTEST_GUILESS_MAIN(TestDecimals)
#include "test_decimals.moc"
