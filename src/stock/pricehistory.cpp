/*
 * Reads an item's lowest and highest stock-in price from bgyprkmx with one aggregate query each,
 * and formats them into the messages the window shows.
 */
#include "pricehistory.h"
#include "core/database.h"
#include "core/decimals.h"

std::optional<double> PriceHistory::extreme(const QString &function, const QString &item)
{
    // function is spliced into the SQL text, and only min and max reach it through lowest() and
    // highest(); the item code is bound.
    const QVariant v = m_db.scalar(QStringLiteral("select %1(dj) from bgyprkmx where bgypbh = :b").arg(function), {{"b", item}});
    // An item with no lines gives a null aggregate, reported as no price.
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toDouble();
}

std::optional<double> PriceHistory::lowest(const QString &item) { return extreme(QStringLiteral("min"), item); }
std::optional<double> PriceHistory::highest(const QString &item) { return extreme(QStringLiteral("max"), item); }

namespace {
QString priceText(std::optional<double> price) { return price ? Decimals::general(*price) : QString(); }
}

QString PriceHistory::lowestMessage(const QString &name, std::optional<double> price)
{
    return name + QStringLiteral("，历史最低价：") + priceText(price);
}

QString PriceHistory::highestMessage(const QString &name, std::optional<double> price)
{
    return name + QStringLiteral("，历史最高价：") + priceText(price);
}
