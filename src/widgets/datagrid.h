// The data-aware grid: titles, title-click sorting with a sort mark, a footer row aligned with
// the columns, per-row colours, whole-row selection, a find dialog (Ctrl+F), a double-click
// signal, editable columns, each with a validation callback, and a context menu that exports
// the grid to an .xlsx file or copies the selected rows (also Ctrl+C). Several rows can be selected (Ctrl- and
// Shift-click, Shift+arrows) for the commands that act on many; the others act on the current row.
#pragma once
#include "core/rowset.h"
#include "spreadsheet/xlsxexport.h"
#include <QAbstractTableModel>
#include <QHash>
#include <QColor>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QTableView;

struct GridColumnDef {
    QString title;
    QString field;
    // How a value is shown; empty: as its text.
    std::function<QString(const QVariant &)> display;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    int width = 0;  // 0: fitted to the contents
    // A number column whose display writes at most this many decimals: exported as numbers with
    // those decimals. -1: a column with a display exports the words it shows (a status for a code).
    int decimals = -1;
};

struct RowColours {
    QColor foreground;
    QColor background;
};

// The grid's model. Grid columns are matched to row-set columns once, when either changes, so
// painting a cell never looks a column up by name; each row's colours are asked for once and
// kept until its data changes.
class RowSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    using Validator = std::function<bool(int row, const QString &value, QString &message)>;
    using ColourRule = std::function<RowColours(const RowSet &, int)>;

    void setColumns(const QList<GridColumnDef> &columns);
    void setRows(RowSet rows);
    const RowSet &rows() const { return m_rows; }
    const QList<GridColumnDef> &columns() const { return m_columns; }
    // The row-set column shown in grid column `column`; -1 when the rows lack that field.
    int fieldIndex(int column) const { return m_fieldIndex.value(column, -1); }
    void setRowColours(ColourRule colours);
    void setEditable(const QString &field, Validator validator);
    // Changes one value of a row as the program learnt it (no validation): the row repaints and
    // the footer is worked out again.
    void setValue(int row, const QString &field, const QVariant &value);
    QString displayText(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // What the delegate asks for when it paints a cell: all roles in one call.
    void multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    // Stable sort; the current and selected rows follow their items to their new places.
    void sort(int column, Qt::SortOrder order) override;

signals:
    void editRefused(const QModelIndex &index, const QString &message);

private:
    void resolveColumns();
    const RowColours &coloursOf(int row) const;

    QList<GridColumnDef> m_columns;
    RowSet m_rows;
    QVector<int> m_fieldIndex;  // per grid column
    QHash<QString, Validator> m_editable;
    QVector<bool> m_editableColumn;  // per grid column
    ColourRule m_colours;
    mutable std::vector<std::optional<RowColours>> m_colourCache;  // per row, filled as rows are painted
};

class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);

    void setColumns(const QList<GridColumnDef> &columns);
    // New rows; the first row becomes current (and the only one selected). Rows the user sorted (or that were sorted by the
    // mark) come in that order again; a mark shown without sorting stays just a mark.
    void setRows(RowSet rows);
    const RowSet &rows() const { return m_model->rows(); }
    int currentRow() const;
    // Makes row current and the only one selected, whatever keys are held down meanwhile.
    void setCurrentRow(int row);
    // Lets the user select several rows (Ctrl/Shift), for a command that acts on a choice of rows
    // (labels). Off by default: where every command acts on one row, a second highlighted row
    // would only mislead about which one 修改 or 删除 takes.
    void setSeveralRowsSelectable(bool on);
    // The selected rows, in the order the grid shows them (rows follow a sort, so these are the
    // rows of rows() as they stand); the current row alone when none is selected.
    QList<int> selectedSourceRows() const;
    QVariant currentValue(const QString &field) const;

    // Shows the sort mark on field; sorts the rows too when sortNow is true.
    void setSortMark(const QString &field, bool sortNow);
    void setRowColours(RowSetModel::ColourRule colours);
    void setEditable(const QString &field, RowSetModel::Validator validator);
    void setValue(int row, const QString &field, const QVariant &value) { m_model->setValue(row, field, value); }

    // Footer values are worked out once per change of the rows (not per paint). A Sum is written
    // as its column writes a value (its display, else the number as stored), so "3" and "1" add
    // up to "4" and amounts of four or six decimals keep them.
    enum class Footer { None, Count, Sum, Text };
    void setFooter(const QString &field, Footer kind, const QString &text = {});
    void setFooterBackground(const QColor &colour);
    // The rows a Sum adds up (every row unless set): rows that carry subtotals of the rows around
    // them stay out, so a total counts each line once, on screen and in an export alike.
    using RowRule = std::function<bool(const RowSet &, int row)>;
    void setSummedRows(RowRule summed);
    QString footerText(int column) const { return m_footerTexts.value(column); }

    // Finds the next row (after the current one) with a cell containing text; -1 when none.
    int findNext(const QString &text) const;

    // The width that shows every column at the width it was given or fitted to, with the
    // row marks, the frame and a vertical scroll bar: what a window needs to show them all.
    int fittedWidth() const;

    // Writes the shown columns to an .xlsx file, streamed from the rows as they stand: numbers from
    // the rows for number columns (with the decimals the column shows), the shown texts otherwise
    // (as dates when every one is a date), the footer as the last row, its counts and sums as numbers.
    XlsxExport::Result exportTo(const QString &path, const XlsxExport::Progress &progress = {}) const;
    // The same cells held in a table, for a look at what an export writes.
    XlsxExport::Table exportTable() const;
    // Asks for a file and writes the grid into it with a progress bar and 取消 ("导出Excel…" in the grid's menu).
    void exportExcel();
    // The titles and the selected rows (the current row when none is selected), tab-separated,
    // a line each: what "复制" puts on the clipboard.
    QString selectedRowsText() const;
    void copyRows();

    QTableView *view() const { return m_view; }
    RowSetModel *model() const { return m_model; }

signals:
    void rowActivated(int row);
    void currentRowChanged(int row);
    void footerChanged();  // the footer values were worked out anew

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sortBy(int column);
    void announceCurrentRow();  // currentRowChanged, when the current row number differs from the last one told
    void showFind();
    void updateFooter();
    QList<int> shownColumns() const;
    double footerSum(int field) const;  // a Sum footer's value over the summed rows
    class ExportRows;  // the grid's rows as an export reads them, without a copy
    std::unique_ptr<ExportRows> exportRows(QList<XlsxExport::Column> &columns) const;

    QTableView *m_view;
    QAction *m_exportAction;
    QAction *m_copyAction;
    RowSetModel *m_model;
    QWidget *m_footer;
    int m_announcedRow = -1;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_sorted = false;  // the rows stand in the order the mark shows
    struct FooterDef {
        Footer kind = Footer::None;
        QString text;
    };
    QHash<QString, FooterDef> m_footers;
    RowRule m_summedRows;
    QVector<QString> m_footerTexts;  // per grid column
    QVector<int> m_fittedWidths;     // per grid column: its given width, or the one fitted to the rows
};
