#include "decimals.h"
#include <cmath>

namespace Decimals {
double round(double value, int places)
{
    if (!std::isfinite(value))
        return value;
    const double scale = std::pow(10.0, places);
    const double scaled = QString::number(value * scale, 'g', 15).toDouble();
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
