// Rows read from a query, held in memory: what grids show and reports print.
//
// The values sit in one block, row after row, so a grid of 100,000 rows costs one allocation
// rather than one per row. Each column knows once whether it holds numbers: a column the engine
// declares numeric, or whose every value is a number, sorts and sums as numbers, and numbers the
// driver hands over as text (PostgreSQL NUMERIC in high-precision mode gives "12.50") are turned
// into numbers when the rows are loaded. Codes such as "0001" stay text and sort as text.
#pragma once
#include <QStringList>
#include <QVariant>
#include <QVector>

class QSqlQuery;

class RowSet {
public:
    RowSet() = default;
    explicit RowSet(QStringList columns);
    static RowSet fromQuery(QSqlQuery &query);
    // Whether a value of this type is a number (integers and floating point of any width).
    static bool isNumberType(int typeId);

    const QStringList &columns() const { return m_columns; }
    int columnCount() const { return int(m_columns.size()); }
    int columnIndex(const QString &column) const;  // ignoring letter case, as the engines do; -1 when absent
    int rowCount() const { return m_rowCount; }
    bool isEmpty() const { return m_rowCount == 0; }
    QVariantList row(int r) const;

    // By name: for the occasional look-up. Out of range gives an invalid value.
    QVariant value(int row, const QString &column) const;
    QString text(int row, const QString &column) const { return value(row, column).toString(); }
    void setValue(int row, const QString &column, const QVariant &value);

    // By index, for loops over many rows: resolve the column once with columnIndex().
    // at() needs both in range; value() checks them.
    const QVariant &at(int row, int column) const { return m_values[qsizetype(row) * m_columns.size() + column]; }
    QVariant value(int row, int column) const;
    void setValue(int row, int column, const QVariant &value);

    void append(const QVariantList &row);  // missing values are null, extra ones dropped

    // Whether the column sorts and sums as numbers; decided once per change of the rows.
    bool isNumeric(int column) const;
    // The sum of a column's values as numbers (nulls and texts count 0).
    double sum(int column) const;

    // The rows' positions in sorted order (stable; nulls first when ascending); rows are not moved.
    QVector<int> sortedOrder(int column, bool ascending) const;
    // Rearranges the rows: new row i is the old row order[i]. order is a permutation.
    void reorder(const QVector<int> &order);
    // Stable sort; numbers compare as numbers, texts as texts.
    void sort(int column, bool ascending);

private:
    enum class Kind : quint8 { Unknown, Number, Text };
    Kind kindOf(int column) const;
    void forgetKind(int column);

    QStringList m_columns;
    QVector<QVariant> m_values;  // row-major: row r, column c at r * columnCount() + c
    int m_rowCount = 0;
    mutable QVector<Kind> m_kinds;
};
