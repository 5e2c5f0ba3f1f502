/*
 * Compares codes as typed with stored ones, folding only ASCII A–Z to lower case; same, startsWith
 * and contains all rest on sameAt, while the two SQL builders give matching where and order terms.
 */
#include "codematch.h"

namespace CodeMatch {
namespace {
char16_t folded(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u;
}

bool sameAt(QStringView stored, qsizetype from, QStringView typed)
{
    // Callers keep from + typed.size() within stored, so no index runs past its end; an empty
    // typed text matches anywhere.
    for (qsizetype i = 0; i < typed.size(); ++i)
        if (folded(stored[from + i]) != folded(typed[i]))
            return false;
    return true;
}
}

bool same(QStringView stored, QStringView typed)
{
    return stored.size() == typed.size() && sameAt(stored, 0, typed);
}

bool startsWith(QStringView stored, QStringView typed)
{
    return stored.size() >= typed.size() && sameAt(stored, 0, typed);
}

bool contains(QStringView stored, QStringView typed)
{
    // An empty typed text matches at 0; one longer than stored never enters the loop and gives
    // false.
    for (qsizetype from = 0; from + typed.size() <= stored.size(); ++from)
        if (sameAt(stored, from, typed))
            return true;
    return false;
}

QString sqlSame(const QString &column, const QString &name)
{
    return QStringLiteral("lower(%1) = lower(:%2)").arg(column, name);
}

QString sqlExactFirst(const QString &column, const QString &name)
{
    return QStringLiteral("case when %1 = :%2 then 0 else 1 end").arg(column, name);
}
}
