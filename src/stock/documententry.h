// The document-entry window that stock-in and stock-out share: the item lookup by code, bar code
// or mnemonic, the entry fields with "确定", the line list with its footer, the line commands and
// the save-then-print-then-close flow. Each window adds its own header and rules.
#pragma once
#include "documentparts.h"
#include "documentsave.h"
#include "itemlookup.h"
#include "core/rowset.h"
#include "widgets/itempicker.h"
#include <QWidget>

class Database;
class DataGrid;
class QDateEdit;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class DocumentEntryWindow : public QWidget, public ItemPickerCaller {
    Q_OBJECT
public:
    struct Setup {
        QString objectName;     // "Frmrkdj"
        QString caption;        // window title, also the help document's name
        QString dateLabel;      // "入库日期："
        QString linesTitle;     // group title over the grid
        QString pickerCode;     // the picker's caller code ("RKDJ")
        bool pickerHidesZeroStock = false;
        const char *priceName;  // object names of the price and amount fields
        const char *amountName;
        bool doubleClickModifies = false;
    };
    DocumentEntryWindow(Database &db, const Setup &setup, QWidget *parent = nullptr);

    QLineEdit *itemCodeField() override { return m_codeEdit; }
    QWidget *quantityField() override;

    const RowSet &lines() const { return m_lines; }
    DataGrid *grid() const { return m_grid; }

    void lookUpItem();     // the code field was left
    void acceptEntry();    // 确定
    void deleteLine();     // 删除
    void modifyLine();     // 修改 and (stock-in) a double-click
    void newDocument();    // 新建
    void save();           // 保存: save, "保存成功。", voucher, close
    void openPicker();     // ...

protected:
    // What a window saves; the result says what to show and where the focus goes.
    virtual SaveResult saveDocument(const QList<DocumentLine> &lines) = 0;
    // The voucher printed after a save: report name and variables.
    virtual QString voucherName() const = 0;
    virtual QVariantMap voucherVariables(const QString &number) const = 0;

    // Hooks of the item lookup, after the shared fields were filled or cleared.
    virtual void codeEmptied() = 0;                      // the code field was left empty
    virtual void lineLoaded(const QString &) {}          // an item of the list was loaded
    virtual void itemNotFound() {}                       // fields cleared, picker about to open
    virtual void itemFound(const FoundItem &item) = 0;   // name, spec and unit filled
    // Between reading the quantity and refusing a zero one; false stops "确定".
    virtual bool confirmQuantity(double) { return true; }
    virtual void entryAccepted() {}                      // the entry went into the list and was cleared

    // Runs a main-window command in place of this window ("增加" beside a list), when the
    // operator may; this window closes first, its unsaved lines are lost.
    void runInstead(const QString &command);
    QPushButton *addShortcutButton(const char *name);
    QPushButton *addCommandButton(const char *name, const QString &text);
    // The header's label and field pairs after the date, two to a line.
    void addHeaderFields(const QList<std::pair<QString, QWidget *>> &fields);
    // The header's controls, in focus order: they come first in the window's chain.
    void setHeaderFocusOrder(const QList<QWidget *> &header);
    void setPrice(const QString &text);
    void setPrice(double price);
    static QString numberText(double value);

    Database &m_db;
    ItemLookup m_lookup;
    Setup m_setup;
    QDateEdit *m_dateEdit;
    QGridLayout *m_headerLayout;   // the window's header: the date and addHeaderFields()
    QHBoxLayout *m_entryExtras;    // fields shown before the quantity (stock-out: last issue, stock)
    QLineEdit *m_codeEdit, *m_nameEdit, *m_specEdit, *m_unitEdit;
    QLineEdit *m_quantityEdit, *m_priceEdit, *m_amountEdit;

protected:
    // The line (in entry order, as lines() holds them) of the grid's current row, or -1: the grid
    // may show them sorted otherwise.
    int currentLine() const;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int lineOf(const QString &code) const;
    void makeLineCurrent(int line);  // the grid's row showing line (in entry order) becomes current
    void clearItem();
    void updateAmount();
    void showLines(int current);
    static void zeroWhenEmptied(QLineEdit *edit);

    DataGrid *m_grid;
    RowSet m_lines;
    QVBoxLayout *m_commands;
    QPushButton *m_acceptButton, *m_saveButton, *m_newButton, *m_quitButton, *m_helpButton;
    QList<QPushButton *> m_commandButtons;
    bool m_hasLookedUp = false;  // the code field's text was looked up; a new text needs a new lookup
    SaveFlow m_saveFlow;
};
