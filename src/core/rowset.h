// Rows read from a query, held in memory: what grids show and reports print.
#pragma once
#include <QStringList>
#include <QVariant>
#include <QVector>

class QSqlQuery;

class RowSet {
public:
    RowSet() = default;
    explicit RowSet(QStringList columns) : m_columns(std::move(columns)) {}
    static RowSet fromQuery(QSqlQuery &query);

    const QStringList &columns() const { return m_columns; }
    int columnIndex(const QString &column) const;  // ignoring letter case, as the engines do
    int rowCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    const QVariantList &row(int r) const { return m_rows[r]; }
    QVariant value(int row, const QString &column) const;
    QString text(int row, const QString &column) const { return value(row, column).toString(); }
    void setValue(int row, const QString &column, const QVariant &value);
    void append(const QVariantList &row) { m_rows.append(row); }
    // Stable sort; numbers compare as numbers, texts as texts.
    void sort(int column, bool ascending);

private:
    QStringList m_columns;
    QVector<QVariantList> m_rows;
};
