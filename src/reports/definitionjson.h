// Reading numbers out of a definition's JSON, shared by the parts of a definition: a value may
// be left out but never given as something else.
#pragma once
#include <QJsonObject>
#include <QString>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace DefinitionJson {
[[noreturn]] inline void refuse(const QString &reason)
{
    throw std::runtime_error(reason.toStdString());
}

inline double number(const QJsonObject &o, const char *key, double fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (!v.isDouble())
        refuse(QStringLiteral("“%1”应为数字。").arg(QLatin1String(key)));
    return v.toDouble();
}

// Whole numbers only; values beyond int stay out of range instead of wrapping into it.
inline int wholeNumber(const QJsonObject &o, const char *key, int fallback)
{
    const double v = number(o, key, fallback);
    if (v != std::floor(v))
        refuse(QStringLiteral("“%1”应为整数。").arg(QLatin1String(key)));
    return std::abs(v) < 1e9 ? int(v) : std::numeric_limits<int>::max();
}

inline bool within(double v, double low, double high)
{
    return v >= low && v <= high;  // false for NaN as well
}
}
