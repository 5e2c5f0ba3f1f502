// "库存盘点": choose or start a stock-take, count it by keyboard or scanner (code, bar code or
// mnemonic + Enter, count + Enter), export and import the sheet, see the differences with the items
// moved since the snapshot, take items again, post, and look up the adjustments posted.
#pragma once
#include "stocktake.h"
#include <QWidget>
#include <optional>

class Database;
class DataGrid;
class DateEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

class StockTakeWindow : public QWidget {
    Q_OBJECT
public:
    explicit StockTakeWindow(Database &db, QWidget *parent = nullptr);

    // The stock-take shown (its number; empty when there is none).
    QString current() const;
    // Shows the stock-take numbered number, when it is listed.
    void choose(const QString &number);

private:
    QWidget *buildSheetPage();
    QWidget *buildDifferencesPage();
    QWidget *buildAdjustmentsPage();
    void reloadList(const QString &select = {});
    void showCurrent();
    void reloadSheet();
    void reloadDifferences();
    void updateState();

    void newStockTake();
    void deleteStockTake();
    void findItem();
    void storeCount();
    void exportSheet();
    void importCounts();
    void printSheet();
    // Takes the items chosen in grid again (the differences or the items not counted).
    void resnapshot(DataGrid *grid);
    void post();
    void printDifferences();
    void queryAdjustments();
    // The entries of the current row's item: every count, with who, where and when.
    void showEntries();
    // The sheet's row of item in the grid, -1 when it is not on the sheet.
    int sheetRow(const QString &item) const;
    // The sheet's rows as printed and exported: no book quantities, and no counts, on a blind sheet.
    RowSet paperRows() const;
    QVariantMap reportVariables() const;

    Database &m_db;
    std::optional<StockTakeHeader> m_header;
    QComboBox *m_takes;
    QLabel *m_info;
    QTabWidget *m_tabs;
    QPushButton *m_newButton, *m_deleteButton;
    // The sheet
    QLineEdit *m_codeEdit, *m_countEdit;
    QLabel *m_itemLabel;
    DataGrid *m_sheet;
    QString m_item;  // the item found, whose count is typed
    QPushButton *m_exportButton, *m_importButton, *m_printSheetButton, *m_entriesButton;
    // The differences
    DataGrid *m_differences, *m_uncounted;
    QPushButton *m_resnapshotButton, *m_resnapshotUncountedButton, *m_postButton, *m_printDifferencesButton;
    QCheckBox *m_uncountedAsZero;
    QLabel *m_legend;
    // The adjustments
    DateEdit *m_from, *m_to;
    QLineEdit *m_itemFilter, *m_numberFilter;
    DataGrid *m_adjustments;
};
