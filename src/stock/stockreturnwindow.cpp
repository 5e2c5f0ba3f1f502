#include "stockreturnwindow.h"
#include "documentparts.h"
#include "core/session.h"
#include "widgets/commandhost.h"
#include "widgets/datagrid.h"
#include "widgets/enternavigation.h"
#include "widgets/gbklimit.h"
#include "widgets/guarded.h"
#include "widgets/messages.h"
#include "widgets/moduleregistry.h"
#include "widgets/printservice.h"
#include "widgets/buttons.h"
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString ReturnedField = QStringLiteral("thsl");
constexpr int ReturnedColumn = 8;  // the last grid column, 退回数量

// Paints one grid column in its own colours, so the storekeeper sees at once which quantity is
// which and where to type.
class ColumnColours : public QStyledItemDelegate {
public:
    ColumnColours(const QColor &background, const QColor &text, QObject *parent)
        : QStyledItemDelegate(parent), m_background(background), m_text(text)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->backgroundBrush = m_background;
        if (m_text.isValid()) {
            option->palette.setColor(QPalette::Text, m_text);
            option->palette.setColor(QPalette::HighlightedText, m_text);
        }
    }

private:
    QColor m_background, m_text;
};

// The return quantity column: typed as a number with up to two decimals (a minus sign may be
// typed, so that it is refused with its message rather than silently), handed to the grid as a
// number, and Enter takes the storekeeper to the next line's return quantity.
class ReturnQuantityColumn : public ColumnColours {
public:
    explicit ReturnQuantityColumn(QTableView *view)
        : ColumnColours(QColor(255, 255, 160), Qt::red, view), m_view(view)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *edit = new QLineEdit(parent);
        edit->setObjectName("ReturnQuantityEditor");
        static const QRegularExpression number(QStringLiteral("-?(\\d{1,12}(\\.\\d{0,2})?|\\.\\d{1,2})"));
        edit->setValidator(new QRegularExpressionValidator(number, edit));
        return edit;
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        const QString text = static_cast<QLineEdit *>(editor)->text().trimmed();
        bool ok = false;
        const double value = text.toDouble(&ok);
        model->setData(index, ok ? QVariant(value) : QVariant(text), Qt::EditRole);
    }

protected:
    bool eventFilter(QObject *editor, QEvent *event) override
    {
        const bool handled = ColumnColours::eventFilter(editor, event);
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // The delegate takes the value after the editor saw the Enter (posted); the move to
            // the next line is posted behind it.
            if (!handled && (key == Qt::Key_Return || key == Qt::Key_Enter))
                QMetaObject::invokeMethod(m_view, [view = m_view, edited = QPersistentModelIndex(m_view->currentIndex())] {
                    if (edited.isValid() && edited.row() + 1 < view->model()->rowCount())
                        view->setCurrentIndex(edited.sibling(edited.row() + 1, edited.column()));
                }, Qt::QueuedConnection);
        }
        return handled;
    }

private:
    QTableView *m_view;
};

QLineEdit *field(const char *name)
{
    auto *e = new QLineEdit;
    e->setObjectName(name);
    return e;
}

QGroupBox *group(const QString &title, const char *titleColour)
{
    auto *g = new QGroupBox(title);
    g->setStyleSheet(QStringLiteral("QGroupBox::title { color: %1; }").arg(QLatin1String(titleColour)));
    return g;
}

using Buttons::button;

}

StockReturnWindow::StockReturnWindow(Database &db, QWidget *parent)
    : QWidget(parent), m_returns(db)
{
    setObjectName("frmckth");
    setWindowTitle(QStringLiteral("物料出库退回登记"));
    setProperty(ModuleRegistry::SystemMenuOnly, true);

    const char *keyStyle = "color: red;";
    m_stockOutEdit = field("Edit1");
    m_stockOutEdit->setStyleSheet(QStringLiteral("QLineEdit { %1 }").arg(QLatin1String(keyStyle)));
    GbkLimit::apply(m_stockOutEdit, 30);
    m_reasonCombo = new QComboBox;
    m_reasonCombo->setObjectName("ComboBox3");
    m_reasonCombo->setEditable(true);
    m_reasonCombo->setInsertPolicy(QComboBox::NoInsert);
    m_reasonCombo->setStyleSheet(QStringLiteral("QComboBox { %1 }").arg(QLatin1String(keyStyle)));
    GbkLimit::apply(m_reasonCombo->lineEdit(), 255);
    m_returnDate = DocumentParts::dateField("DateTimePicker2");
    m_remarkEdit = field("Edit7");
    GbkLimit::apply(m_remarkEdit, 255);

    using DocumentParts::readOnlyField;
    m_stockOutDate = DocumentParts::readOnlyDate("DateTimePicker1");
    m_departmentEdit = readOnlyField("Edit3");
    m_personEdit = readOnlyField("Edit4");
    m_stockOutReasonEdit = readOnlyField("Edit5");
    m_productionOrderEdit = readOnlyField("Edit6");
    m_stockOutRemarkEdit = readOnlyField("Edit2");

    QGroupBox *returnBox = group(QStringLiteral("退回单信息"), "blue");
    auto *returnGrid = new QGridLayout(returnBox);
    using DocumentParts::addPairs;
    addPairs(returnGrid, {{QStringLiteral("请输入出库单编号："), m_stockOutEdit}, {QStringLiteral("退回原因："), m_reasonCombo},
                          {QStringLiteral("退回日期："), m_returnDate}, {QStringLiteral("备注："), m_remarkEdit}},
             2);
    QGroupBox *stockOutBox = group(QStringLiteral("出库单信息"), "navy");
    auto *stockOutGrid = new QGridLayout(stockOutBox);
    addPairs(stockOutGrid, {{QStringLiteral("出库日期："), m_stockOutDate}, {QStringLiteral("领用部门："), m_departmentEdit},
                            {QStringLiteral("领 用 人："), m_personEdit}, {QStringLiteral("领用原因："), m_stockOutReasonEdit},
                            {QStringLiteral("生产单编号："), m_productionOrderEdit}, {QStringLiteral("备注："), m_stockOutRemarkEdit}},
             3);

    m_grid = new DataGrid;
    m_grid->setObjectName("DBGridEh1");
    buildGrid();
    QGroupBox *linesBox = new QGroupBox(QStringLiteral("出库明细"));
    auto *linesLayout = new QVBoxLayout(linesBox);
    linesLayout->addWidget(m_grid);

    m_saveButton = button("BitBtn1", QStringLiteral("保存"));
    m_quitButton = button("BitBtn3", QStringLiteral("退出"));
    m_helpButton = button("BitBtn15", QStringLiteral("帮助"));
    // Leaving the number field loads what it names; 退出 and 帮助 take no focus, so pressing them
    // never first complains about a number being typed.
    m_quitButton->setFocusPolicy(Qt::NoFocus);
    m_helpButton->setFocusPolicy(Qt::NoFocus);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_helpButton);
    buttons->addStretch();
    buttons->addWidget(m_saveButton);
    buttons->addWidget(m_quitButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(returnBox);
    layout->addWidget(stockOutBox);
    layout->addWidget(linesBox, 1);
    layout->addLayout(buttons);

    const QList<QWidget *> order = {m_stockOutEdit, m_reasonCombo, m_returnDate, m_remarkEdit, m_grid, m_saveButton};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    EnterNavigation::install(this);
    m_stockOutEdit->installEventFilter(this);

    connectGuarded(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(m_quitButton, &QPushButton::clicked, this, &QWidget::close);
    connectGuarded(m_helpButton, &QPushButton::clicked, this, [this] {
        if (HelpService *h = HelpService::instance())
            h->showHelp(windowTitle());
    });

    m_stockOutEdit->setFocus();
    resize(std::max(900, m_grid->fittedWidth() + 40), 560);
}

void StockReturnWindow::buildGrid()
{
    const auto number = Qt::AlignRight | Qt::AlignVCenter;
    m_grid->setColumns({{QStringLiteral("编号"), "bgypbh", {}, Qt::AlignLeft | Qt::AlignVCenter, 100},
                        {QStringLiteral("名称"), "bgypmc", {}, Qt::AlignLeft | Qt::AlignVCenter, 150},
                        {QStringLiteral("规格"), "bgypgg", {}, Qt::AlignLeft | Qt::AlignVCenter, 100},
                        {QStringLiteral("单位"), "jldwmc", {}, Qt::AlignLeft | Qt::AlignVCenter, 50},
                        {QStringLiteral("领用数量"), "lysl", {}, number, 80},
                        {QStringLiteral("当前数量"), "sl", {}, number, 80},
                        {QStringLiteral("单价"), "dj", {}, number, 80},
                        {QStringLiteral("金额"), "je", {}, number, 90},
                        {QStringLiteral("退回数量"), ReturnedField, {}, number, 80}});
    QTableView *view = m_grid->view();
    view->setTabKeyNavigation(false);  // Tab leaves the grid for 保存: there is one column to type into
    view->setItemDelegateForColumn(4, new ColumnColours(QColor(255, 240, 220), {}, view));  // 领用数量: tinted
    view->setItemDelegateForColumn(5, new ColumnColours(QColor(166, 202, 240), {}, view));  // 当前数量: sky blue
    view->setItemDelegateForColumn(ReturnedColumn, new ReturnQuantityColumn(view));
    m_grid->setEditable(ReturnedField, [this](int row, const QString &text, QString &message) {
        return acceptQuantity(row, text, message);
    });
    m_grid->setFooter("bgypbh", DataGrid::Footer::Text, QStringLiteral("合计："));
    m_grid->setFooter("bgypmc", DataGrid::Footer::Count);
    for (const char *sum : {"lysl", "sl", "je", "thsl"})
        m_grid->setFooter(sum, DataGrid::Footer::Sum);
    // The return quantity is the only cell to type into: whatever cell of a line is clicked, typing
    // goes there.
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, [view](const QModelIndex &current) {
        if (current.isValid() && current.column() != ReturnedColumn)
            view->setCurrentIndex(current.siblingAtColumn(ReturnedColumn));
    });
}

bool StockReturnWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_stockOutEdit && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // A message box or a menu opening over the field, or the window closing, is not leaving it.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && isVisible())
            guarded(this, [this] { loadStockOut(); });
    }
    return QWidget::eventFilter(watched, event);
}

void StockReturnWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void StockReturnWindow::loadStockOut()
{
    const QString number = m_stockOutEdit->text().trimmed();
    // Passing through the field keeps the quantities typed for the document already shown.
    if (number.isEmpty() || (m_shown && m_shown->number == number))
        return;
    std::optional<StockOutForReturn> document = m_returns.load(number);
    if (!document) {
        Messages::info(this, ReturnSave::notFoundMessage());
        // After the focus change that brought us here has finished.
        QTimer::singleShot(0, m_stockOutEdit, [edit = m_stockOutEdit] { edit->setFocus(Qt::OtherFocusReason); });
        return;
    }
    showDocument(*document);
}

void StockReturnWindow::showDocument(const StockOutForReturn &document)
{
    if (!m_shown || document.number != m_shown->number)
        m_saveFlow.startAfresh(m_saveButton);
    m_shown = document;
    m_stockOutEdit->setText(document.number);  // as stored, whatever case it was typed in
    m_stockOutDate->setDate(document.date);
    m_departmentEdit->setText(document.department);
    m_personEdit->setText(document.person);
    m_stockOutReasonEdit->setText(document.reason);
    m_productionOrderEdit->setText(document.productionOrder);
    m_stockOutRemarkEdit->setText(document.remark);
    m_grid->setRows(document.lines);
    m_grid->setCurrentRow(document.lines.isEmpty() ? -1 : 0);
}

bool StockReturnWindow::acceptQuantity(int row, const QString &text, QString &message)
{
    bool ok = false;
    const double quantity = text.trimmed().toDouble(&ok);
    if (!ok) {
        message = QStringLiteral("退回数量输入错误！");
        m_quantityRefused = true;
        return false;
    }
    message = ReturnSave::quantityMessage(quantity, m_grid->rows().value(row, "sl").toDouble());
    if (!message.isEmpty())
        m_quantityRefused = true;  // (the grid asks again for the 0 set below: that keeps it)
    if (message == ReturnSave::aboveCurrentMessage()) {
        // Too much comes back: the line returns nothing until a possible quantity is typed.
        RowSetModel *model = m_grid->model();
        // The grid asks this check again for the 0, which passes.
        model->setData(model->index(row, ReturnedColumn), 0.0, Qt::EditRole);
    }
    return message.isEmpty();
}

void StockReturnWindow::save()
{
    if (m_saveFlow.saved())
        return;
    // A quantity still being typed counts, whichever way 保存 was reached.
    QTableView *view = m_grid->view();
    if (QWidget *editor = view->indexWidget(view->currentIndex())) {
        QAbstractItemDelegate *delegate = view->itemDelegateForIndex(view->currentIndex());
        m_quantityRefused = false;
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor);
        // The user saw the quantity refused (or set to 0): let them look at the grid before saving.
        if (m_quantityRefused)
            return;
    }
    if (m_stockOutEdit->text().trimmed().isEmpty()) {
        Messages::info(this, ReturnSave::missingNumberMessage());
        m_stockOutEdit->setFocus();
        return;
    }
    if (!m_shown || m_grid->rows().isEmpty()) {
        Messages::info(this, ReturnSave::nothingToSaveMessage());
        return;
    }
    ReturnDocument document;
    document.stockOut = m_shown->number;  // the lines shown belong to it, whatever was typed since
    document.date = m_returnDate->date();
    document.reason = m_reasonCombo->currentText();
    document.remark = m_remarkEdit->text();
    const RowSet &lines = m_grid->rows();
    for (int r = 0; r < lines.rowCount(); ++r)
        document.returned.insert(lines.text(r, "bgypbh"), lines.value(r, ReturnedField).toDouble());

    m_saveFlow.finish(this, m_saveButton, m_returns.save(document), [&](const QString &number) {
        printVoucher(number, document.date.toString(Qt::ISODate));
    });
}

void StockReturnWindow::printVoucher(const QString &returnNumber, const QString &date)
{
    PrintService *printer = PrintService::instance();
    if (!printer)
        return;
    printer->print(this, QStringLiteral("物料退回单"), m_grid->rows(),
                   {{QStringLiteral("退回日期"), date},
                    {QStringLiteral("出库单编号"), m_shown->number},
                    {QStringLiteral("退回原因"), m_reasonCombo->currentText()},
                    {QStringLiteral("备注"), m_stockOutRemarkEdit->text()},
                    {QStringLiteral("流水号"), returnNumber},
                    {QStringLiteral("单位名称"), session().pubtitle}});
}
