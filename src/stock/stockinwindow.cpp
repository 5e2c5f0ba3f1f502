/*
 * Builds the stock-in entry window on the shared DocumentEntryWindow. It adds the supplier list,
 * the invoice and remark fields and the lowest and highest price buttons, then fills in the hooks
 * the base declares. Those hooks clear or guess the price of a line, save through StockInSave, and
 * name the fields of the printed voucher.
 */
#include "stockinwindow.h"
#include "pricehistory.h"
#include "stockchoices.h"
#include "stockinsave.h"
#include "core/commands.h"
#include "core/session.h"
#include "widgets/buttons.h"
#include "widgets/codenamelist.h"
#include "widgets/datagrid.h"
#include "widgets/gbklimit.h"
#include "widgets/guarded.h"
#include "widgets/messages.h"
#include <QDateEdit>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

StockInWindow::StockInWindow(Database &db, QWidget *parent)
    : DocumentEntryWindow(db,
                          {"Frmrkdj", QStringLiteral("物料入库登记"), QStringLiteral("入库日期："), QStringLiteral("入库明细"),
                           QStringLiteral("RKDJ"), false, "Edit8", "Edit9", true},
                          parent)
{
    m_supplierList = new CodeNameList;
    m_supplierList->setObjectName("gys1");
    QPushButton *addSupplier = addShortcutButton("SpeedButton1");
    m_invoiceEdit = new QLineEdit;
    m_invoiceEdit->setObjectName("Edit1");
    // 50 is the length StockInSave accepts for the trimmed invoice, so the field stops typing
    // where the save would refuse.
    GbkLimit::apply(m_invoiceEdit, 50);
    m_remarkEdit = new QLineEdit;
    m_remarkEdit->setObjectName("Edit2");
    GbkLimit::apply(m_remarkEdit, 255);

    addHeaderFields({{QStringLiteral("供货商："), Buttons::withAddButton(m_supplierList, addSupplier)},
                     {QStringLiteral("发票编号："), m_invoiceEdit},
                     {QStringLiteral("备注："), m_remarkEdit}});
    m_headerLayout->setColumnStretch(3, 2);

    connectGuarded(addCommandButton("BitBtn7", QStringLiteral("最低价")), &QPushButton::clicked, this,
                   [this] { showLowestPrice(); });
    connectGuarded(addCommandButton("BitBtn8", QStringLiteral("最高价")), &QPushButton::clicked, this,
                   [this] { showHighestPrice(); });
    connectGuarded(addSupplier, &QPushButton::clicked, this, [this] { runInstead(Commands::Suppliers); });
    setHeaderFocusOrder({m_dateEdit, m_supplierList, m_invoiceEdit, m_remarkEdit});

    // The list shows gysmc and keeps gysbh as the code. With no suppliers, currentCode() is empty
    // and the save refuses, pointing back to this list, gys1.
    guarded(this, [this] { m_supplierList->fill(StockChoices::suppliers(m_db), "gysmc", "gysbh"); });
    resize(960, 600);
}

void StockInWindow::codeEmptied()
{
    // An emptied item code leaves no price to guess, so price and amount go back to 0.
    m_priceEdit->setText("0");
    m_amountEdit->setText("0");
}

void StockInWindow::itemFound(const FoundItem &item)
{
    // What was paid last time is the likeliest price now; never stocked in: 0.
    const std::optional<double> price = m_lookup.lastStockInPrice(item.code);
    setPrice(price.value_or(0));
}

void StockInWindow::showLowestPrice()
{
    // With no current line, for example in an empty grid, the button does nothing.
    const int row = currentLine();
    if (row < 0)
        return;
    const QString item = lines().text(row, "bgypbh");
    // The lookup goes by the item code in bgypbh; the name in bgypmc only labels the message.
    Messages::info(this, PriceHistory::lowestMessage(lines().text(row, "bgypmc"), PriceHistory(m_db).lowest(item)));
}

void StockInWindow::showHighestPrice()
{
    const int row = currentLine();
    if (row < 0)
        return;
    const QString item = lines().text(row, "bgypbh");
    Messages::info(this, PriceHistory::highestMessage(lines().text(row, "bgypmc"), PriceHistory(m_db).highest(item)));
}

SaveResult StockInWindow::saveDocument(const QList<DocumentLine> &lines)
{
    // The texts are passed as typed; StockInSave trims them and checks their lengths.
    return StockInSave(m_db).save({m_dateEdit->date(), m_supplierList->currentCode(), m_invoiceEdit->text(),
                                   m_remarkEdit->text(), lines});
}

QVariantMap StockInWindow::voucherVariables(const QString &number) const
{
    // The date goes out in ISO form (yyyy-MM-dd), whatever the date edit displays.
    return {{QStringLiteral("入库日期"), m_dateEdit->date().toString(Qt::ISODate)},
            {QStringLiteral("供货商"), m_supplierList->currentText()},
            {QStringLiteral("发票编号"), m_invoiceEdit->text()},
            {QStringLiteral("备注"), m_remarkEdit->text()},
            {QStringLiteral("流水号"), number},
            {QStringLiteral("单位名称"), session().pubtitle}};
}
