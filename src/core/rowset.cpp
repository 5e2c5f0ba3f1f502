#include "rowset.h"
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

RowSet RowSet::fromQuery(QSqlQuery &query)
{
    const QSqlRecord record = query.record();
    QStringList columns;
    for (int i = 0; i < record.count(); ++i)
        columns << record.fieldName(i);
    RowSet set(columns);
    while (query.next()) {
        QVariantList row;
        row.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i)
            row << query.value(i);
        set.m_rows.append(row);
    }
    return set;
}

int RowSet::columnIndex(const QString &column) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant RowSet::value(int row, const QString &column) const
{
    const int c = columnIndex(column);
    if (row < 0 || row >= rowCount() || c < 0)
        return {};
    return m_rows[row][c];
}

void RowSet::setValue(int row, const QString &column, const QVariant &value)
{
    const int c = columnIndex(column);
    if (row >= 0 && row < rowCount() && c >= 0)
        m_rows[row][c] = value;
}

void RowSet::sort(int column, bool ascending)
{
    if (column < 0 || column >= m_columns.size())
        return;
    auto less = [column](const QVariantList &a, const QVariantList &b) {
        const QVariant &x = a[column];
        const QVariant &y = b[column];
        if (x.isNull() != y.isNull())
            return x.isNull();
        bool xn = false, yn = false;
        const double dx = x.toDouble(&xn), dy = y.toDouble(&yn);
        const bool numeric = x.typeId() != QMetaType::QString && y.typeId() != QMetaType::QString;
        if (numeric && xn && yn)
            return dx < dy;
        return QString::compare(x.toString(), y.toString()) < 0;
    };
    if (ascending)
        std::stable_sort(m_rows.begin(), m_rows.end(), less);
    else
        std::stable_sort(m_rows.begin(), m_rows.end(), [&](const QVariantList &a, const QVariantList &b) { return less(b, a); });
}
