// The data-aware grid: titles, title-click sorting with a sort mark, a footer row aligned with
// the columns, per-row colours, whole-row selection, a find dialog (Ctrl+F), a double-click
// signal, and editable columns, each with a validation callback.
#pragma once
#include "core/rowset.h"
#include <QAbstractTableModel>
#include <QHash>
#include <QColor>
#include <QWidget>
#include <functional>

class QTableView;

struct GridColumnDef {
    QString title;
    QString field;
    // How a value is shown; empty: as its text.
    std::function<QString(const QVariant &)> display;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    int width = 0;  // 0: fitted to the contents
};

struct RowColours {
    QColor foreground;
    QColor background;
};

class RowSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    using Validator = std::function<bool(int row, const QString &value, QString &message)>;

    void setColumns(const QList<GridColumnDef> &columns);
    void setRows(RowSet rows);
    const RowSet &rows() const { return m_rows; }
    RowSet &rows() { return m_rows; }
    const QList<GridColumnDef> &columns() const { return m_columns; }
    void setRowColours(std::function<RowColours(const RowSet &, int)> colours) { m_colours = std::move(colours); }
    void setEditable(const QString &field, Validator validator);
    QString displayText(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    void sort(int column, Qt::SortOrder order) override;

signals:
    void editRefused(const QString &message);

private:
    QList<GridColumnDef> m_columns;
    RowSet m_rows;
    std::function<RowColours(const RowSet &, int)> m_colours;
    QHash<QString, Validator> m_editable;
};

class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);

    void setColumns(const QList<GridColumnDef> &columns);
    // New rows; the first row becomes current. The sort mark stays where it is, without sorting.
    void setRows(RowSet rows);
    const RowSet &rows() const { return m_model->rows(); }
    int currentRow() const;
    void setCurrentRow(int row);
    QVariant currentValue(const QString &field) const;

    // Shows the sort mark on field; sorts the rows too when sortNow is true.
    void setSortMark(const QString &field, bool sortNow);
    void setRowColours(std::function<RowColours(const RowSet &, int)> colours);
    void setEditable(const QString &field, RowSetModel::Validator validator);

    enum class Footer { None, Count, Sum, Text };
    void setFooter(const QString &field, Footer kind, const QString &text = {}, int decimals = 2);
    QString footerText(int column) const;

    // Finds the next row (after the current one) with a cell containing text; -1 when none.
    int findNext(const QString &text) const;

    QTableView *view() const { return m_view; }
    RowSetModel *model() const { return m_model; }

signals:
    void rowActivated(int row);
    void currentRowChanged(int row);

private:
    void sortBy(int column);
    void showFind();
    void updateFooter();

    QTableView *m_view;
    RowSetModel *m_model;
    QWidget *m_footer;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    struct FooterDef {
        Footer kind = Footer::None;
        QString text;
        int decimals = 2;
    };
    QHash<QString, FooterDef> m_footers;
};
