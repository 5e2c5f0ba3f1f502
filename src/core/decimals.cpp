#include "decimals.h"
#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace Decimals {
double round(double value, int places)
{
    if (!std::isfinite(value) || value == 0)
        return value == 0 ? 0.0 : value;
    // Powers of ten by table: this runs for every number a check or an export reads.
    static constexpr double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double scale = places >= 0 && places < int(std::size(powers)) ? powers[places] : std::pow(10.0, places);
    // The binary noise of value × scale is dropped by writing it with 15 significant digits and
    // reading it back; a tie is then settled away from zero.
    double scaled = value * scale;
    const double magnitude = std::fabs(scaled);
    if (magnitude < 1e14) {
        // Writing with 15 digits moves a value by less than 10^-14 of itself: one whose fraction is
        // farther than that from a half rounds the same without the text, as most numbers do.
        const double fromHalf = std::fabs(magnitude - std::floor(magnitude) - 0.5);
        if (fromHalf <= 1e-13 * std::max(magnitude, 1.0)) {
            // Made without a QString: the digits are the same, as a tie at the 15th digit can
            // then no longer decide the whole number.
            char text[32];
            const auto written = std::to_chars(text, text + sizeof text, scaled, std::chars_format::general, 15);
            std::from_chars(text, written.ptr, scaled);
        }
    } else {
        // Above, a tie is settled away from zero, as QString settles it.
        scaled = QString::number(scaled, 'g', 15).toDouble();
    }
    const double r = std::round(scaled) / scale;
    return r == 0 ? 0.0 : r;
}

QString fixed(double value, int places)
{
    return QString::number(round(value, places), 'f', places);
}

QString general(double value)
{
    return QString::number(value == 0 ? 0.0 : value, 'g', 15);
}
}
