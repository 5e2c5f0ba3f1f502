// The return window "物料出库退回登记": goods coming back against one stock-out document, line by line.
#pragma once
#include "documentparts.h"
#include "returnsave.h"
#include <QWidget>
#include <optional>

class DataGrid;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

class StockReturnWindow : public QWidget {
    Q_OBJECT
public:
    explicit StockReturnWindow(Database &db, QWidget *parent = nullptr);

    // Shows the stock-out document whose number the number field holds (trimmed); an empty field
    // does nothing, an unknown number is reported and leaves the document shown before.
    void loadStockOut();
    // 保存: writes the return against the document shown, prints its voucher and closes.
    void save();

    DataGrid *grid() const { return m_grid; }
    // The document whose lines are shown; the only one a save touches.
    const std::optional<StockOutForReturn> &shown() const { return m_shown; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildGrid();
    void showDocument(const StockOutForReturn &document);
    // Whether text may stand as the return quantity of row; above the current quantity the row
    // gets 0 instead, as the storekeeper is told.
    bool acceptQuantity(int row, const QString &text, QString &message);
    void printVoucher(const QString &returnNumber, const QString &date);

    ReturnSave m_returns;
    std::optional<StockOutForReturn> m_shown;

    QLineEdit *m_stockOutEdit;   // Edit1
    QComboBox *m_reasonCombo;    // ComboBox3
    QDateEdit *m_returnDate;     // DateTimePicker2
    QLineEdit *m_remarkEdit;     // Edit7
    QDateEdit *m_stockOutDate;   // DateTimePicker1
    QLineEdit *m_departmentEdit, *m_personEdit, *m_stockOutReasonEdit, *m_productionOrderEdit,
        *m_stockOutRemarkEdit;   // Edit3, Edit4, Edit5, Edit6, Edit2
    DataGrid *m_grid;            // DBGridEh1
    QPushButton *m_saveButton, *m_quitButton, *m_helpButton;  // BitBtn1, BitBtn3, BitBtn15
    SaveFlow m_saveFlow;
    bool m_quantityRefused = false;  // the last quantity typed was refused
};
