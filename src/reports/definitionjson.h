// Reading a definition's JSON, shared by the parts of a definition: a value may be left out
// (it keeps its default, so older files load as before) but never given as something else, so
// a damaged or hand-edited file is refused with the reason instead of printing something else.
#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <stdexcept>

namespace DefinitionJson {
[[noreturn]] inline void refuse(const QString &reason)
{
    throw std::runtime_error(reason.toStdString());
}

// The value under key, or an undefined value when it is left out.
inline QJsonValue given(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key));
}

[[noreturn]] inline void refuseType(const char *key, const QString &expected)
{
    refuse(QStringLiteral("“%1”应为%2。").arg(QLatin1String(key), expected));
}

// A number may also be null: Qt writes an infinite or NaN number as null, and the limits then
// judge the default instead of an unreadable value.
inline double number(const QJsonObject &o, const char *key, double fallback)
{
    const QJsonValue v = given(o, key);
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (!v.isDouble())
        refuseType(key, QStringLiteral("数字"));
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

inline QString string(const QJsonObject &o, const char *key, const QString &fallback = {})
{
    const QJsonValue v = given(o, key);
    if (v.isUndefined())
        return fallback;
    if (!v.isString())
        refuseType(key, QStringLiteral("文字"));
    return v.toString();
}

inline bool boolean(const QJsonObject &o, const char *key, bool fallback)
{
    const QJsonValue v = given(o, key);
    if (v.isUndefined())
        return fallback;
    if (!v.isBool())
        refuseType(key, QStringLiteral("true 或 false"));
    return v.toBool();
}

inline QJsonObject object(const QJsonObject &o, const char *key)
{
    const QJsonValue v = given(o, key);
    if (v.isUndefined())
        return {};
    if (!v.isObject())
        refuseType(key, QStringLiteral("对象（{…}）"));
    return v.toObject();
}

inline QJsonArray array(const QJsonObject &o, const char *key)
{
    const QJsonValue v = given(o, key);
    if (v.isUndefined())
        return {};
    if (!v.isArray())
        refuseType(key, QStringLiteral("列表（[…]）"));
    return v.toArray();
}

// An entry of a list that must hold objects (or lists); key names the list in the reason.
inline QJsonObject objectIn(const QJsonValue &entry, const char *key)
{
    if (!entry.isObject())
        refuse(QStringLiteral("“%1”的每一项应为对象（{…}）。").arg(QLatin1String(key)));
    return entry.toObject();
}

inline QJsonArray arrayIn(const QJsonValue &entry, const char *key)
{
    if (!entry.isArray())
        refuse(QStringLiteral("“%1”的每一项应为列表（[…]）。").arg(QLatin1String(key)));
    return entry.toArray();
}

// A list of exactly as many numbers as targets, read into them; left out, they keep their values.
inline void numbers(const QJsonObject &o, const char *key, std::initializer_list<double *> targets, const QString &reason)
{
    if (given(o, key).isUndefined())
        return;
    const QJsonArray a = array(o, key);
    if (a.size() != qsizetype(targets.size()))
        refuse(reason);
    qsizetype i = 0;
    for (double *target : targets) {
        if (!a[i].isDouble())
            refuse(reason);
        *target = a[i++].toDouble();
    }
}

inline bool within(double v, double low, double high)
{
    return v >= low && v <= high;  // false for NaN as well
}
}
