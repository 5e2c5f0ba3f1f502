/*
 * Builds the stock-out entry window on the shared DocumentEntryWindow frame and fills in its
 * hooks. The constructor adds department and person lists, the reason, order and remark fields,
 * and two read-only fields for last issue and stock. The entry hooks keep those two fields current
 * as items are looked up through m_lookup. The person list follows the chosen department. A
 * quantity is checked against the shown stock before its line is taken, and saving hands the
 * header fields and the lines to StockOutSave.
 */
#include "stockoutwindow.h"
#include "stockchoices.h"
#include "stockoutsave.h"
#include "core/commands.h"
#include "core/session.h"
#include "widgets/buttons.h"
#include "widgets/codenamelist.h"
#include "widgets/datagrid.h"
#include "widgets/gbklimit.h"
#include "widgets/guarded.h"
#include "widgets/messages.h"
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

StockOutWindow::StockOutWindow(Database &db, QWidget *parent)
    : DocumentEntryWindow(db,
                          {"Frmckdj", QStringLiteral("物料出库登记"), QStringLiteral("出库日期："), QStringLiteral("出库明细"),
                           QStringLiteral("CKDJ"), true, "Edit9", "Edit10", false},
                          parent)
{
    m_departmentList = new CodeNameList;
    m_departmentList->setObjectName("bm1");
    m_personList = new CodeNameList;
    m_personList->setObjectName("ry1");
    // The shortcut buttons are made before the header rows because withAddButton pairs each of
    // them with its list below.
    QPushButton *addDepartment = addShortcutButton("SpeedButton1");
    QPushButton *addPerson = addShortcutButton("SpeedButton2");
    // Reason and production order are free text, limited through GbkLimit to 255 and 50; the
    // remark gets 255.
    m_reasonCombo = GbkLimit::freeTextCombo("ComboBox1", 255);
    m_orderCombo = GbkLimit::freeTextCombo("ComboBox2", 50);
    m_remarkEdit = new QLineEdit;
    m_remarkEdit->setObjectName("Edit2");
    GbkLimit::apply(m_remarkEdit, 255);
    // Only the hooks below write these two fields; stock starts as "0" so that confirmQuantity can
    // parse it even before any item is chosen.
    m_lastIssueEdit = DocumentParts::readOnlyField("Edit1");
    m_stockEdit = DocumentParts::readOnlyField("Edit8");
    m_stockEdit->setText("0");

    using Buttons::withAddButton;
    addHeaderFields({{QStringLiteral("领用部门："), withAddButton(m_departmentList, addDepartment)},
                     {QStringLiteral("领用原因："), m_reasonCombo},
                     {QStringLiteral("领 用 人："), withAddButton(m_personList, addPerson)},
                     {QStringLiteral("生产单编号："), m_orderCombo},
                     {QStringLiteral("备注："), m_remarkEdit}});
    m_entryExtras->addWidget(new QLabel(QStringLiteral("上次领用：")));
    m_entryExtras->addWidget(m_lastIssueEdit, 1);
    m_entryExtras->addWidget(new QLabel(QStringLiteral("库存：")));
    m_entryExtras->addWidget(m_stockEdit, 1);

    connectGuarded(addCommandButton("BitBtn7", QStringLiteral("上次情况")), &QPushButton::clicked, this,
                   [this] { showLastIssue(); });
    // The add buttons run the Departments or Persons command through runInstead.
    connectGuarded(addDepartment, &QPushButton::clicked, this, [this] { runInstead(Commands::Departments); });
    connectGuarded(addPerson, &QPushButton::clicked, this, [this] { runInstead(Commands::Persons); });
    // Each department change refills the person list, so it shows only the chosen department's
    // persons.
    connectGuarded(m_departmentList, &QComboBox::currentIndexChanged, this, [this] { fillPersons(); });
    setHeaderFocusOrder({m_dateEdit, m_departmentList, m_personList, m_reasonCombo, m_orderCombo, m_remarkEdit});

    // Departments are filled first because fillPersons reads the current department's code.
    guarded(this, [this] {
        m_departmentList->fill(StockChoices::departments(m_db), "sybmmc", "sybmbh");
        fillPersons();
    });
    resize(960, 620);
}

void StockOutWindow::fillPersons()
{
    m_personList->fill(StockChoices::persons(m_db, m_departmentList->currentCode()), "syrmc", "syrbh");
}

void StockOutWindow::showStock(const QString &code)
{
    // An item with no stock row shows 0, the same as an emptied code or an unknown item, so the
    // stock field always holds a number.
    const std::optional<double> stock = m_lookup.stock(code);
    m_stockEdit->setText(numberText(stock.value_or(0)));
}

void StockOutWindow::codeEmptied()
{
    m_stockEdit->setText("0");
}

void StockOutWindow::lineLoaded(const QString &code)
{
    showStock(code);
}

void StockOutWindow::itemNotFound()
{
    m_stockEdit->setText("0");
}

void StockOutWindow::itemFound(const FoundItem &item)
{
    // What this department was charged last time, else the item's reference price.
    const std::optional<LastIssue> last = m_lookup.lastIssue(item.code, m_departmentList->currentCode());
    // The last quantity is shown only when this department took the item before; otherwise the
    // field is cleared.
    m_lastIssueEdit->setText(last ? numberText(last->quantity) : QString());
    setPrice(last ? last->price : item.referencePrice);
    showStock(item.code);
}

bool StockOutWindow::confirmQuantity(double quantity)
{
    bool ok = false;
    // The stock field holds the text written by showStock or by the resets to "0"; if it does not
    // parse, the quantity is refused and focus goes back to it.
    const double stock = m_stockEdit->text().toDouble(&ok);
    if (!ok) {
        Messages::info(this, QStringLiteral("数量输入错误！"));
        m_quantityEdit->setFocus();
        return false;
    }
    // Stock may go below zero, but only when the storekeeper says so.
    if (quantity > stock
        && Messages::show(this, {QMessageBox::Question, Messages::Title, QStringLiteral("库存不足，是否继续出库？"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No})
               != QMessageBox::Yes) {
        // The question is asked only when the quantity exceeds the stock: with stock 5, a quantity
        // of 5 passes silently and 8 asks. No, the default button, keeps the line out.
        m_quantityEdit->setFocus();
        return false;
    }
    return true;
}

void StockOutWindow::entryAccepted()
{
    // After a line is taken, the stock field goes back to 0 until the next item is found.
    m_stockEdit->setText("0");
}

void StockOutWindow::showLastIssue()
{
    // With no line chosen the question is asked for no item, and the answer is that nothing was
    // found: the storekeeper learns to choose a line first.
    const int row = currentLine();
    const QString item = row < 0 ? QString() : lines().text(row, "bgypbh");
    const std::optional<LastIssue> last = m_lookup.lastIssue(item, m_departmentList->currentCode());
    Messages::info(this, last ? ItemLookup::lastIssueMessage(m_departmentList->currentText(), *last, lines().text(row, "bgypmc"))
                              : ItemLookup::noLastIssueMessage());
}

SaveResult StockOutWindow::saveDocument(const QList<DocumentLine> &lines)
{
    // Codes, not names, of the department and person go to the save; the voucher below uses the
    // names shown.
    return StockOutSave(m_db).save({m_dateEdit->date(), m_departmentList->currentCode(), m_personList->currentCode(),
                                    m_reasonCombo->currentText(), m_orderCombo->currentText(), m_remarkEdit->text(), lines});
}

QVariantMap StockOutWindow::voucherVariables(const QString &number) const
{
    // The voucher of number gets the list names as shown, the date in ISO form and the session's
    // pubtitle.
    return {{QStringLiteral("出库日期"), m_dateEdit->date().toString(Qt::ISODate)},
            {QStringLiteral("领用部门"), m_departmentList->currentText()},
            {QStringLiteral("领用人"), m_personList->currentText()},
            {QStringLiteral("领用原因"), m_reasonCombo->currentText()},
            {QStringLiteral("生产单编号"), m_orderCombo->currentText()},
            {QStringLiteral("备注"), m_remarkEdit->text()},
            {QStringLiteral("流水号"), number},
            {QStringLiteral("单位名称"), session().pubtitle}};
}
