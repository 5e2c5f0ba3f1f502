// Rounding and writing of money and quantities: the one rule that grids, reports and saves share.
#pragma once
#include <QString>

namespace Decimals {
// Rounds half away from zero at `places` decimals, as on paper. The binary noise of the product is
// dropped first (at 15 significant digits), so 2.675 rounds to 2.68 and 0.1 + 0.2 to 0.3.
double round(double value, int places = 2);
// The value rounded and written with exactly `places` decimals ("12.50"); never "-0.00".
QString fixed(double value, int places = 2);
// The general form with 15 significant digits, for numbers written back as text.
QString general(double value);
// Every stored result of stock arithmetic (a stock after a movement, an amount): quantities have
// at most 2 decimals and prices 4, so 6 decimals keep the exact value and drop the binary noise
// (0.1 + 0.2 - 0.3 is stored as 0, and "kcsl > 0" agrees with what the grid shows).
inline double stored(double value) { return round(value, 6); }
}
