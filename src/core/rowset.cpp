#include "rowset.h"
#include <QCollator>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <vector>

bool RowSet::isNumberType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

namespace {
bool isText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString;
}

// A number handed over as text, as a number; nullopt when the text is not one.
std::optional<double> number(const QVariant &v)
{
    bool ok = false;
    const double d = v.toString().toDouble(&ok);  // surrounding blanks are allowed
    return ok ? std::optional<double>(d) : std::nullopt;
}

// A number as an engine writes one out ("12.50", "-3", "0.5"), never a code such as "0001" or
// "1e3": SQLite types an expression column by its first value, so a text column may come
// declared numeric, and its codes must stay text.
std::optional<double> engineNumber(const QVariant &v)
{
    const QString t = v.toString();
    qsizetype i = t.startsWith(QLatin1Char('-')) ? 1 : 0;
    const qsizetype digits = i;
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128)
        ++i;
    if (i == digits || (t[digits] == QLatin1Char('0') && i - digits > 1))
        return std::nullopt;
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        const qsizetype fraction = ++i;
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128)
            ++i;
        if (i == fraction)
            return std::nullopt;
    }
    return i == t.size() ? number(v) : std::nullopt;
}

template <typename Key, typename Less>
QVector<int> stableOrder(const std::vector<Key> &keys, bool ascending, Less less)
{
    QVector<int> order(qsizetype(keys.size()));
    std::iota(order.begin(), order.end(), 0);
    if (ascending)
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(keys[a], keys[b]); });
    else
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(keys[b], keys[a]); });
    return order;
}
}

RowSet::RowSet(QStringList columns)
    : m_columns(std::move(columns)), m_kinds(m_columns.size(), Kind::Unknown)
{
}

RowSet RowSet::fromQuery(QSqlQuery &query)
{
    const QSqlRecord record = query.record();
    QStringList columns;
    for (int i = 0; i < record.count(); ++i)
        columns << record.fieldName(i);
    RowSet set(columns);
    const int width = set.columnCount();

    // Each column's kind is settled while the rows arrive. A column the engine declares numeric
    // is numeric, and values it hands over as text are turned into numbers here, so neither
    // sorting nor sums parse text again. SQLite reports "double precision" columns as text yet
    // hands numbers: a column whose every value is a number is numeric too.
    QVector<bool> declaredNumeric(width), allNumbers(width, true);
    for (int i = 0; i < width; ++i)
        declaredNumeric[i] = isNumberType(record.field(i).metaType().id());
    if (const int size = query.size(); size > 0)
        set.m_values.reserve(qsizetype(size) * width);
    while (query.next()) {
        for (int i = 0; i < width; ++i) {
            QVariant v = query.value(i);
            if (!v.isNull() && !isNumberType(v.typeId())) {
                if (declaredNumeric[i] && isText(v)) {
                    if (const auto n = engineNumber(v))
                        v = *n;
                    else
                        declaredNumeric[i] = false;  // not a number after all: the column is text
                }
                allNumbers[i] = allNumbers[i] && isNumberType(v.typeId());
            }
            set.m_values.append(std::move(v));
        }
        ++set.m_rowCount;
    }
    for (int i = 0; i < width; ++i)
        set.m_kinds[i] = allNumbers[i] ? Kind::Number : Kind::Text;
    return set;
}

int RowSet::columnIndex(const QString &column) const
{
    // Callers mostly spell names as the query did: the exact match is the cheap first try.
    const qsizetype exact = m_columns.indexOf(column);
    if (exact >= 0)
        return int(exact);
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariantList RowSet::row(int r) const
{
    if (r < 0 || r >= m_rowCount)
        return {};
    const qsizetype start = qsizetype(r) * m_columns.size();
    return QVariantList(m_values.cbegin() + start, m_values.cbegin() + start + m_columns.size());
}

QVariant RowSet::value(int row, const QString &column) const
{
    return value(row, columnIndex(column));
}

QVariant RowSet::value(int row, int column) const
{
    if (row < 0 || row >= m_rowCount || column < 0 || column >= m_columns.size())
        return {};
    return at(row, column);
}

void RowSet::setValue(int row, const QString &column, const QVariant &value)
{
    setValue(row, columnIndex(column), value);
}

void RowSet::setValue(int row, int column, const QVariant &value)
{
    if (row < 0 || row >= m_rowCount || column < 0 || column >= m_columns.size())
        return;
    QVariant stored = value;
    // An edited quantity arrives as typed text: a number column keeps holding numbers.
    if (kindOf(column) == Kind::Number && !value.isNull() && !isNumberType(value.typeId())) {
        if (const auto n = isText(value) ? number(value) : std::nullopt)
            stored = *n;
        else
            forgetKind(column);
    }
    m_values[qsizetype(row) * m_columns.size() + column] = stored;
}

void RowSet::append(const QVariantList &row)
{
    const int width = columnCount();
    for (int c = 0; c < width; ++c)
        m_values.append(c < row.size() ? row[c] : QVariant());
    ++m_rowCount;
    for (int c = 0; c < width; ++c)
        forgetKind(c);
}

RowSet::Kind RowSet::kindOf(int column) const
{
    Kind &kind = m_kinds[column];
    if (kind == Kind::Unknown) {
        kind = Kind::Number;
        for (int r = 0; r < m_rowCount; ++r) {
            const QVariant &v = at(r, column);
            if (!v.isNull() && !isNumberType(v.typeId())) {
                kind = Kind::Text;
                break;
            }
        }
    }
    return kind;
}

void RowSet::forgetKind(int column)
{
    m_kinds[column] = Kind::Unknown;
}

bool RowSet::isNumeric(int column) const
{
    return column >= 0 && column < m_columns.size() && kindOf(column) == Kind::Number;
}

double RowSet::sum(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return 0;
    double total = 0;
    for (int r = 0; r < m_rowCount; ++r)
        total += at(r, column).toDouble();
    return total;
}

QVector<int> RowSet::sortedOrder(int column, bool ascending) const
{
    if (column < 0 || column >= m_columns.size()) {
        QVector<int> order(m_rowCount);
        std::iota(order.begin(), order.end(), 0);
        return order;
    }
    // Keys are taken once per sort, so no comparison converts or parses anything.
    if (kindOf(column) == Kind::Number) {
        struct Key {
            bool null;
            double v;
        };
        std::vector<Key> keys(m_rowCount);
        for (int r = 0; r < m_rowCount; ++r) {
            const QVariant &v = at(r, column);
            const double d = v.isNull() ? 0 : v.toDouble();
            keys[r] = {v.isNull() || std::isnan(d), d};  // NaN would break the ordering: placed with nulls
        }
        return stableOrder(keys, ascending, [](const Key &a, const Key &b) {
            return a.null != b.null ? a.null : (!a.null && a.v < b.v);
        });
    }
    struct Key {
        bool null;
        QString text;
    };
    std::vector<Key> keys(m_rowCount);
    bool chinese = false;
    for (int r = 0; r < m_rowCount; ++r) {
        const QVariant &v = at(r, column);
        keys[r] = {v.isNull(), v.isNull() ? QString() : v.toString()};
        if (!chinese)
            for (const QChar c : keys[r].text)
                if (c.unicode() > 0x7f) {
                    chinese = true;
                    break;
                }
    }
    if (!chinese)  // codes and other plain texts: in character order, as typed
        return stableOrder(keys, ascending, [](const Key &a, const Key &b) {
            return a.null != b.null ? a.null : QString::compare(a.text, b.text) < 0;
        });
    // Names are looked for in pinyin order (笔记本, 打印纸, 胶水, 墨盒), as in a dictionary.
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    struct CollatedKey {
        bool null;
        QCollatorSortKey key;
    };
    std::vector<CollatedKey> collated;
    collated.reserve(keys.size());
    for (const Key &k : keys)
        collated.push_back({k.null, collator.sortKey(k.text)});
    return stableOrder(collated, ascending, [](const CollatedKey &a, const CollatedKey &b) {
        return a.null != b.null ? a.null : (!a.null && a.key.compare(b.key) < 0);
    });
}

void RowSet::reorder(const QVector<int> &order)
{
    Q_ASSERT(order.size() == m_rowCount);
    const qsizetype width = m_columns.size();
    QVector<QVariant> values;
    values.reserve(m_values.size());
    QVariant *old = m_values.data();  // detaches once if the rows are shared
    for (const int r : order)
        for (qsizetype c = 0; c < width; ++c)
            values.append(std::move(old[r * width + c]));
    m_values = std::move(values);
}

void RowSet::sort(int column, bool ascending)
{
    if (column < 0 || column >= m_columns.size())
        return;
    reorder(sortedOrder(column, ascending));
}
