/*
 * A dialog that edits a ReportDefinition in tabbed tables and form fields, beside a live print
 * preview. load() spreads a definition over the widgets, and definition() rebuilds one from their
 * current contents each time it is asked, so the widgets hold the only editing state. Every edit
 * restarts one single-shot timer. When it fires, refreshPreview shows blankReason() under the
 * preview and repaints the preview through ReportRenderer with m_data. accept() lets the dialog
 * close only when problem() is empty, and callers read the result through definition().
 */
#include "reportdesigner.h"
#include "reportrenderer.h"
#include "widgets/messages.h"
#include "reportchoices.h"
#include <QCheckBox>
#include <QComboBox>
#include <QRegularExpression>
#include <QSpinBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>
#include <limits>

namespace {
// The same sets the definition's checks use, so every word a drop-down stores is one problem()
// accepts.
const ReportChoices &alignments = ReportChoices::alignments();
const ReportChoices &totals = ReportChoices::totals();
const ReportChoices &labelKinds = ReportChoices::labelKinds();
const ReportChoices &symbologies = ReportChoices::symbologies();

// The label element table's columns.
enum LabelColumn { KindColumn, TextColumn, SymbologyColumn, XColumn, YColumn, WidthColumn, HeightColumn, SizeColumn,
                   BoldColumn, AlignColumn, CaptionColumn };

// A drop-down of a set's texts showing the stored word (the first for a word outside the set).
QComboBox *choice(const ReportChoices &choices, const QString &name)
{
    auto *c = new QComboBox;
    c->addItems(choices.texts());
    // A word outside the set gives indexOf −1, clamped to 0, so the box shows the first choice,
    // and reading it back stores that first word.
    c->setCurrentIndex(std::max(0, choices.indexOf(name)));
    return c;
}

QString cell(QTableWidget *t, int row, int column)
{
    const QTableWidgetItem *item = t->item(row, column);
    // A cell never given an item reads as empty text rather than being dereferenced.
    return item ? item->text() : QString();
}

// Number cells of the editor tables take only numbers within the definition's limits, typed
// with a decimal point whatever the locale. The check on OK catches anything set otherwise.
class NumberDelegate : public QStyledItemDelegate {
public:
    NumberDelegate(double low, double high, int decimals, QObject *parent)
        : QStyledItemDelegate(parent), m_low(low), m_high(high), m_decimals(decimals)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Only a line-edit editor gets a validator; for any other editor the delegate returns no
        // editor at all.
        auto *edit = qobject_cast<QLineEdit *>(QStyledItemDelegate::createEditor(parent, option, index));
        if (!edit)
            return nullptr;
        QValidator *validator = nullptr;
        // decimals 0 marks whole-number columns such as line numbers and decimal places. The
        // integer validator still lets minDecimals' −1 be typed.
        if (m_decimals == 0) {
            validator = new QIntValidator(int(m_low), int(m_high), edit);
        } else {
            auto *v = new QDoubleValidator(m_low, m_high, m_decimals, edit);
            // Standard notation keeps exponent forms such as 1e2 out of the cells.
            v->setNotation(QDoubleValidator::StandardNotation);
            validator = v;
        }
        validator->setLocale(QLocale::c());
        edit->setValidator(validator);
        return edit;
    }

private:
    double m_low, m_high;
    int m_decimals;
};

void limitColumn(QTableWidget *t, int column, double low, double high, int decimals)
{
    // The delegate is parented to the table, which deletes it along with itself.
    t->setItemDelegateForColumn(column, new NumberDelegate(low, high, decimals, t));
}

// A typed number as the definition holds it; an unreadable text becomes NaN, which no limit
// admits, so the check on OK names the cell instead of a silently changed value.
double number(QTableWidget *t, int row, int column)
{
    bool ok = false;
    // Surrounding spaces are dropped first, so " 12 " reads as 12.
    const double v = cell(t, row, column).trimmed().toDouble(&ok);
    return ok ? v : std::numeric_limits<double>::quiet_NaN();
}

// The stored word of a drop-down cell.
QString chosen(QTableWidget *t, int row, int column, const ReportChoices &choices)
{
    auto *c = qobject_cast<QComboBox *>(t->cellWidget(row, column));
    // A cell without a drop-down counts as index 0, the set's first word.
    return choices.nameAt(c ? c->currentIndex() : 0);
}

void moveRow(QTableWidget *t, int from, int to)
{
    // A move above the first row or below the last is ignored, so 上移 on row 0 does nothing.
    if (from < 0 || to < 0 || from >= t->rowCount() || to >= t->rowCount())
        return;
    for (int c = 0; c < t->columnCount(); ++c) {
        // Drop-downs are cell widgets, not items, so only their selected indexes are swapped.
        // Plain items are taken out of both rows and put back crosswise.
        if (auto *a = qobject_cast<QComboBox *>(t->cellWidget(from, c))) {
            auto *b = qobject_cast<QComboBox *>(t->cellWidget(to, c));
            const int i = a->currentIndex();
            a->setCurrentIndex(b->currentIndex());
            b->setCurrentIndex(i);
        } else {
            QTableWidgetItem *x = t->takeItem(from, c);
            QTableWidgetItem *y = t->takeItem(to, c);
            t->setItem(from, c, y);
            t->setItem(to, c, x);
        }
    }
    // The current cell follows the moved row, so repeated clicks keep moving the same row.
    t->setCurrentCell(to, t->currentColumn());
}
}

// Invents rows for the preview when the caller supplies no data set for the definition.
RowSet sampleRows(const ReportDefinition &definition, int count)
{
    if (definition.labels.enabled) {
        // A label shows its fields' names with a number, and its bar codes a code to scan.
        QStringList fields;
        // Matches [dataset.field] and captures the field part, so [查询1.spmc] yields spmc. Bare
        // variables without a dot do not match.
        static const QRegularExpression field(QStringLiteral("\\[([^\\].]+)\\.([^\\]]+)\\]"));
        for (const LabelElement &e : definition.labels.elements) {
            // A bar code whose content has no brackets names its field directly, as the label
            // page's note asks.
            if (e.isBarcode() && !e.text.contains('['))
                fields << e.text.trimmed();
            for (auto it = field.globalMatch(e.text); it.hasNext();)
                fields << it.next().captured(2);
        }
        fields.removeDuplicates();
        RowSet rows(fields);
        for (int r = 1; r <= count; ++r) {
            QVariantList row;
            for (const QString &f : fields)
                row << f.toUpper() + QString::number(r).rightJustified(4, '0');
            rows.append(row);
        }
        return rows;
    }
    QStringList fields;
    for (const ReportColumn &c : definition.table.columns)
        fields << c.field;
    RowSet rows(fields);
    for (int r = 1; r <= count; ++r) {
        QVariantList row;
        for (const ReportColumn &c : definition.table.columns)
            row << (c.align == QLatin1String("right") ? QVariant(r * 10.5) : QVariant(c.title + QString::number(r)));
        rows.append(row);
    }
    return rows;
}

ReportDesigner::ReportDesigner(const ReportDefinition &definition, const ReportData &data, QWidget *parent)
    : QDialog(parent), m_data(data), m_previewPrinter(new QPrinter(QPrinter::HighResolution)), m_previewRefreshTimer(new QTimer(this))
{
    setObjectName("ReportDesigner");
    setWindowTitle(QStringLiteral("1报表编辑器"));
    // Sample rows go only into a data set the caller did not provide, so supplied data is never
    // replaced.
    if (!m_data.dataSets.contains(definition.table.dataSet))
        m_data.setDataSet(definition.table.dataSet, sampleRows(definition));

    auto *tabs = new QTabWidget;
    tabs->addTab(pagePage(), QStringLiteral("页面"));
    // bandPage ignores the band passed here; load() below fills every table.
    tabs->addTab(bandPage("title", definition.title), QStringLiteral("报表标题"));
    tabs->addTab(bandPage("pageHeader", definition.pageHeader), QStringLiteral("页眉"));
    tabs->addTab(columnsPage(), QStringLiteral("表格列"));
    tabs->addTab(bandPage("summary", definition.summary), QStringLiteral("表尾"));
    tabs->addTab(bandPage("pageFooter", definition.pageFooter), QStringLiteral("页脚"));
    tabs->addTab(labelPage(), QStringLiteral("标签"));

    // Page numbers, the print date and each of the caller's variables are listed in the hint as
    // usable names.
    QStringList names = {"[页码]", "[总页数]", "[打印日期]"};
    for (auto it = m_data.variables.begin(); it != m_data.variables.end(); ++it)
        names << '[' + it.key() + ']';
    auto *hint = new QLabel(QStringLiteral("文字中可用方括号引用：变量如 [单位名称]，字段如 [查询1.je]，合计如 [SUM(查询1.je)]，"
                                           "行数 [COUNT(查询1)]，以及 ")
                            + names.join(QStringLiteral("、")) + QStringLiteral("。同一“行号”的项目排在同一行。"));
    hint->setWordWrap(true);
    hint->setStyleSheet("color: #18408c;");

    auto *left = new QWidget;
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(tabs, 1);
    leftLayout->addWidget(hint);

    m_previewWidget = new QPrintPreviewWidget(m_previewPrinter, this);
    m_previewWidget->setObjectName("Preview");
    // Every repaint renders a fresh definition() from the widgets, so the preview shows unsaved
    // edits.
    connect(m_previewWidget, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) {
        const ReportDefinition d = this->definition();
        ReportRenderer(d, m_data).print(printer);
    });
    m_previewProblemLabel = new QLabel;
    m_previewProblemLabel->setObjectName("PreviewProblem");
    m_previewProblemLabel->setWordWrap(true);
    m_previewProblemLabel->setStyleSheet("color: #b00020; font-weight: bold;");
    auto *right = new QWidget;
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_previewWidget, 1);
    rightLayout->addWidget(m_previewProblemLabel);
    auto *splitter = new QSplitter;
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setSizes({600, 560});
    m_previewWidget->fitInView();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addWidget(buttons);

    // Single-shot and restarted by every change, so a burst of typing repaints once, 300 ms after
    // the last change.
    m_previewRefreshTimer->setSingleShot(true);
    m_previewRefreshTimer->setInterval(300);
    connect(m_previewRefreshTimer, &QTimer::timeout, this, &ReportDesigner::refreshPreview);
    // The widgets and the timer's connection must exist before load() fills them. showBlankReason
    // then gives the first reason straight away rather than after the timer.
    load(definition);
    showBlankReason();
    resize(1180, 720);
}

ReportDesigner::~ReportDesigner()
{
    // QPrinter is not a QObject and the preview widget paints into it, so the widget is deleted
    // first and the printer after it.
    delete m_previewWidget;
    delete m_previewPrinter;
}

QWidget *ReportDesigner::pagePage()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    m_pageSizeBox = new QComboBox;
    m_pageSizeBox->setObjectName("PageSize");
    m_pageSizeBox->addItems(ReportDefinition::pageSizeNames());
    form->addRow(QStringLiteral("纸张："), m_pageSizeBox);
    m_orientationBox = new QComboBox;
    m_orientationBox->setObjectName("Orientation");
    m_orientationBox->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});
    form->addRow(QStringLiteral("方向："), m_orientationBox);
    for (const QString &label : {QStringLiteral("左边距（毫米）："), QStringLiteral("上边距（毫米）："),
                                 QStringLiteral("右边距（毫米）："), QStringLiteral("下边距（毫米）：")}) {
        auto *spin = new QDoubleSpinBox;
        spin->setRange(0, ReportLimits::maxMargin);
        spin->setDecimals(2);  // label sheets name their margins to a quarter millimetre
        m_marginSpins << spin;
        form->addRow(label, spin);
        // Each editing signal on this page restarts the preview timer rather than repainting at
        // once.
        connect(spin, &QDoubleSpinBox::valueChanged, m_previewRefreshTimer, qOverload<>(&QTimer::start));
    }
    m_tableFontSpin = new QDoubleSpinBox;
    m_tableFontSpin->setRange(ReportLimits::minFontSize, ReportLimits::maxFontSize);
    m_tableFontSpin->setDecimals(1);
    form->addRow(QStringLiteral("表格字号："), m_tableFontSpin);
    m_dataSetEdit = new QLineEdit;
    form->addRow(QStringLiteral("数据集："), m_dataSetEdit);
    connect(m_pageSizeBox, &QComboBox::currentIndexChanged, m_previewRefreshTimer, qOverload<>(&QTimer::start));
    connect(m_orientationBox, &QComboBox::currentIndexChanged, m_previewRefreshTimer, qOverload<>(&QTimer::start));
    connect(m_tableFontSpin, &QDoubleSpinBox::valueChanged, m_previewRefreshTimer, qOverload<>(&QTimer::start));
    connect(m_dataSetEdit, &QLineEdit::textChanged, m_previewRefreshTimer, qOverload<>(&QTimer::start));
    return page;
}

QWidget *ReportDesigner::tableEditor(QTableWidget *table, const std::function<void(int)> &addRow)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    table->horizontalHeader()->setStretchLastSection(false);
    table->verticalHeader()->setVisible(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(table, 1);
    auto *row = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("增加"));
    auto *remove = new QPushButton(QStringLiteral("删除"));
    auto *up = new QPushButton(QStringLiteral("上移"));
    auto *down = new QPushButton(QStringLiteral("下移"));
    for (QPushButton *b : {add, remove, up, down}) {
        // Without auto-default the buttons never become the dialog's default button, so Enter
        // keeps reaching OK.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    row->addStretch();
    layout->addLayout(row);
    connect(add, &QPushButton::clicked, this, [this, table, addRow] {
        // With no current row, currentRow() is −1 and the new row goes to the top; otherwise it
        // goes right below the current row.
        addRow(table->currentRow() + 1);
        m_previewRefreshTimer->start();
    });
    connect(remove, &QPushButton::clicked, this, [this, table] {
        // Nothing is removed without a current row, though the timer is still restarted.
        if (table->currentRow() >= 0)
            table->removeRow(table->currentRow());
        m_previewRefreshTimer->start();
    });
    connect(up, &QPushButton::clicked, this, [this, table] {
        moveRow(table, table->currentRow(), table->currentRow() - 1);
        m_previewRefreshTimer->start();
    });
    connect(down, &QPushButton::clicked, this, [this, table] {
        moveRow(table, table->currentRow(), table->currentRow() + 1);
        m_previewRefreshTimer->start();
    });
    // Typed cell edits reach the preview through itemChanged; drop-downs are connected one by one
    // as their rows are made.
    connect(table, &QTableWidget::itemChanged, m_previewRefreshTimer, qOverload<>(&QTimer::start));
    return page;
}

QWidget *ReportDesigner::bandPage(const QString &name, const ReportBand &)
{
    auto *table = new QTableWidget(0, 6);
    table->setObjectName(name);
    table->setHorizontalHeaderLabels({"行号", "内容", "对齐", "字号", "粗体", "宽度"});
    table->setColumnWidth(0, 48);
    table->setColumnWidth(1, 300);
    // 行号 takes whole numbers from 1 to 999, 字号 the font limits with one decimal, and 宽度 the share
    // limits with two.
    limitColumn(table, 0, 1, 999, 0);
    limitColumn(table, 3, ReportLimits::minFontSize, ReportLimits::maxFontSize, 1);
    limitColumn(table, 5, ReportLimits::minShare, ReportLimits::maxShare, 2);
    m_editorTables.insert(name, table);
    return tableEditor(table, [this, table](int at) {
        const int line = at > 0 ? cell(table, at - 1, 0).toInt() + 1 : 1;
        table->insertRow(at);
        table->setItem(at, 0, new QTableWidgetItem(QString::number(line)));
        table->setItem(at, 1, new QTableWidgetItem(QStringLiteral("文字")));
        table->setCellWidget(at, 2, choice(alignments, {}));
        table->setItem(at, 3, new QTableWidgetItem("10"));
        auto *bold = new QTableWidgetItem;
        bold->setCheckState(Qt::Unchecked);
        table->setItem(at, 4, bold);
        table->setItem(at, 5, new QTableWidgetItem("1"));
        // The drop-down is a cell widget that emits no itemChanged, so it is wired to the timer
        // here.
        connect(qobject_cast<QComboBox *>(table->cellWidget(at, 2)), &QComboBox::currentIndexChanged, m_previewRefreshTimer,
                qOverload<>(&QTimer::start));
    });
}

QWidget *ReportDesigner::columnsPage()
{
    auto *table = new QTableWidget(0, 7);
    table->setObjectName("columns");
    table->setHorizontalHeaderLabels({"标题", "字段", "宽度", "对齐", "小数位", "合计", "合计文字"});
    for (const auto &[c, w] : QList<std::pair<int, int>>{{0, 90}, {1, 80}, {2, 50}, {3, 64}, {4, 56}, {5, 72}, {6, 80}})
        table->setColumnWidth(c, w);
    limitColumn(table, 2, ReportLimits::minShare, ReportLimits::maxShare, 2);
    // Decimal places take whole numbers from −1 to 6.
    limitColumn(table, 4, ReportLimits::minDecimals, ReportLimits::maxDecimals, 0);
    m_editorTables.insert("columns", table);
    return tableEditor(table, [this, table](int at) {
        table->insertRow(at);
        table->setItem(at, 0, new QTableWidgetItem(QStringLiteral("新列")));
        table->setItem(at, 1, new QTableWidgetItem);
        table->setItem(at, 2, new QTableWidgetItem("1"));
        table->setCellWidget(at, 3, choice(alignments, {}));
        table->setItem(at, 4, new QTableWidgetItem("-1"));
        table->setCellWidget(at, 5, choice(totals, {}));
        table->setItem(at, 6, new QTableWidgetItem);
        for (int c : {3, 5})
            connect(qobject_cast<QComboBox *>(table->cellWidget(at, c)), &QComboBox::currentIndexChanged, m_previewRefreshTimer,
                    qOverload<>(&QTimer::start));
    });
}

QWidget *ReportDesigner::labelPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    m_labelSheetCheck = new QCheckBox(QStringLiteral("打印标签：数据集的每一行一张标签（不打印标题、表格等）"));
    m_labelSheetCheck->setObjectName("LabelSheet");
    m_labelRollCheck = new QCheckBox(QStringLiteral("卷筒标签：每页一张，纸张即标签大小"));
    m_labelRollCheck->setObjectName("LabelRoll");
    layout->addWidget(m_labelSheetCheck);
    layout->addWidget(m_labelRollCheck);
    auto *grid = new QGridLayout;
    // Both factories connect each spin box they make to the preview timer.
    const auto millimetres = [this](const char *name, double low, double high) {
        auto *spin = new QDoubleSpinBox;
        spin->setObjectName(name);
        spin->setRange(low, high);
        spin->setDecimals(2);  // as the margins: a sheet's sizes are often given to the hundredth
        spin->setSuffix(QStringLiteral(" 毫米"));
        connect(spin, &QDoubleSpinBox::valueChanged, m_previewRefreshTimer, qOverload<>(&QTimer::start));
        return spin;
    };
    const auto count = [this](const char *name, int high) {
        auto *spin = new QSpinBox;
        spin->setObjectName(name);
        spin->setRange(1, high);
        connect(spin, &QSpinBox::valueChanged, m_previewRefreshTimer, qOverload<>(&QTimer::start));
        return spin;
    };
    using namespace LabelLimits;
    m_labelWidthSpin = millimetres("LabelWidth", minLabelMm, maxLabelMm);
    m_labelHeightSpin = millimetres("LabelHeight", minLabelMm, maxLabelMm);
    m_labelColumnsSpin = count("LabelColumns", maxColumns);
    m_labelRowsSpin = count("LabelRows", maxRows);
    m_labelHorizontalGapSpin = millimetres("LabelHorizontalGap", 0, maxGapMm);
    m_labelVerticalGapSpin = millimetres("LabelVerticalGap", 0, maxGapMm);
    const QList<std::pair<QString, QWidget *>> fields = {
        {QStringLiteral("标签宽："), m_labelWidthSpin}, {QStringLiteral("标签高："), m_labelHeightSpin},
        {QStringLiteral("每行张数："), m_labelColumnsSpin}, {QStringLiteral("每页行数："), m_labelRowsSpin},
        {QStringLiteral("横向间距："), m_labelHorizontalGapSpin}, {QStringLiteral("纵向间距："), m_labelVerticalGapSpin}};
    for (int i = 0; i < fields.size(); ++i) {
        // Six fields sit two pairs to a row: field i goes to row i / 2, its label to column (i %
        // 2) × 2 and its box beside it. So i = 3 sits in row 1, columns 2 and 3.
        grid->addWidget(new QLabel(fields[i].first), i / 2, (i % 2) * 2);
        grid->addWidget(fields[i].second, i / 2, (i % 2) * 2 + 1);
    }
    // Column 4, past the second pair, takes the spare width.
    grid->setColumnStretch(4, 1);
    layout->addLayout(grid);
    auto *note = new QLabel(QStringLiteral("页边距即标签纸的边距（“页面”页）。条码项目的“内容”填字段名，如 txm；"
                                           "码制“自动”：13 位有效 EAN-13 码用 EAN-13，其余用 Code 128，含汉字时用 QR。"));
    note->setWordWrap(true);
    layout->addWidget(note);
    for (QCheckBox *check : {m_labelSheetCheck, m_labelRollCheck})
        connect(check, &QCheckBox::toggled, m_previewRefreshTimer, qOverload<>(&QTimer::start));
    // While roll labels are ticked, the grid fields are greyed out, though labels() still reads
    // their values.
    connect(m_labelRollCheck, &QCheckBox::toggled, this, [this](bool roll) {
        for (QWidget *w : std::initializer_list<QWidget *>{m_labelColumnsSpin, m_labelRowsSpin, m_labelHorizontalGapSpin,
                                                           m_labelVerticalGapSpin})
            w->setEnabled(!roll);
    });

    auto *table = new QTableWidget(0, 11);
    table->setObjectName("labelElements");
    table->setHorizontalHeaderLabels({"类型", "内容", "码制", "左", "上", "宽", "高", "字号", "粗体", "对齐", "码下文字"});
    for (const auto &[c, w] : QList<std::pair<int, int>>{{KindColumn, 60}, {TextColumn, 180}, {SymbologyColumn, 90}, {XColumn, 44},
                                                         {YColumn, 44}, {WidthColumn, 44}, {HeightColumn, 44}, {SizeColumn, 44},
                                                         {BoldColumn, 44}, {AlignColumn, 56}, {CaptionColumn, 64}})
        table->setColumnWidth(c, w);
    // Position and size cells take 0 up to maxLabelMm with two decimals.
    for (int c : {XColumn, YColumn, WidthColumn, HeightColumn})
        limitColumn(table, c, 0, LabelLimits::maxLabelMm, 2);
    limitColumn(table, SizeColumn, ReportLimits::minFontSize, ReportLimits::maxFontSize, 1);
    m_editorTables.insert("labelElements", table);
    // A new element starts from LabelElement's defaults with the text 文字.
    layout->addWidget(tableEditor(table, [this](int at) {
        LabelElement e;
        e.text = QStringLiteral("文字");
        addLabelElement(at, e);
    }), 1);
    return page;
}

void ReportDesigner::addLabelElement(int at, const LabelElement &e)
{
    QTableWidget *t = m_editorTables["labelElements"];
    // Blocks itemChanged while the row is built, so filling the cells does not restart the timer
    // for each one. The drop-downs are wired at the end.
    const QSignalBlocker block(t);
    t->insertRow(at);
    t->setCellWidget(at, KindColumn, choice(labelKinds, e.kind));
    t->setItem(at, TextColumn, new QTableWidgetItem(e.text));
    t->setCellWidget(at, SymbologyColumn, choice(symbologies, e.symbology));
    const QList<std::pair<int, double>> numbers = {
        {XColumn, e.x}, {YColumn, e.y}, {WidthColumn, e.width}, {HeightColumn, e.height}, {SizeColumn, e.size}};
    for (const auto &[c, v] : numbers)
        t->setItem(at, c, new QTableWidgetItem(QString::number(v)));
    // Bold and caption are checkable items rather than widgets.
    for (const auto &[c, on] : QList<std::pair<int, bool>>{{BoldColumn, e.bold}, {CaptionColumn, e.caption}}) {
        auto *check = new QTableWidgetItem;
        check->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        t->setItem(at, c, check);
    }
    t->setCellWidget(at, AlignColumn, choice(alignments, e.align));
    for (int c : {KindColumn, SymbologyColumn, AlignColumn})
        connect(qobject_cast<QComboBox *>(t->cellWidget(at, c)), &QComboBox::currentIndexChanged, m_previewRefreshTimer,
                qOverload<>(&QTimer::start));
}

void ReportDesigner::loadLabels(const LabelLayout &l)
{
    // A definition without labels shows the sheet it would get, ready to switch on.
    const LabelLayout shown = l.enabled ? l : LabelLayout();
    m_labelSheetCheck->setChecked(l.enabled);
    m_labelRollCheck->setChecked(shown.roll);
    m_labelWidthSpin->setValue(shown.width);
    m_labelHeightSpin->setValue(shown.height);
    m_labelColumnsSpin->setValue(shown.columns);
    m_labelRowsSpin->setValue(shown.rows);
    m_labelHorizontalGapSpin->setValue(shown.horizontalGap);
    m_labelVerticalGapSpin->setValue(shown.verticalGap);
    // Clearing first keeps a second load from adding to the earlier elements.
    m_editorTables["labelElements"]->setRowCount(0);
    for (const LabelElement &e : shown.elements)
        addLabelElement(m_editorTables["labelElements"]->rowCount(), e);
}

LabelLayout ReportDesigner::labels() const
{
    LabelLayout l;
    l.enabled = m_labelSheetCheck->isChecked();
    l.roll = m_labelRollCheck->isChecked();
    l.width = m_labelWidthSpin->value();
    l.height = m_labelHeightSpin->value();
    l.columns = m_labelColumnsSpin->value();
    l.rows = m_labelRowsSpin->value();
    l.horizontalGap = m_labelHorizontalGapSpin->value();
    l.verticalGap = m_labelVerticalGapSpin->value();
    QTableWidget *t = m_editorTables["labelElements"];
    for (int r = 0; r < t->rowCount(); ++r) {
        LabelElement e;
        e.kind = chosen(t, r, KindColumn, labelKinds);
        e.text = cell(t, r, TextColumn);
        e.symbology = chosen(t, r, SymbologyColumn, symbologies);
        // Unreadable numbers become NaN here and are reported by the label checks in problem().
        e.x = number(t, r, XColumn);
        e.y = number(t, r, YColumn);
        e.width = number(t, r, WidthColumn);
        e.height = number(t, r, HeightColumn);
        e.size = number(t, r, SizeColumn);
        // A missing item reads as unchecked.
        e.bold = t->item(r, BoldColumn) && t->item(r, BoldColumn)->checkState() == Qt::Checked;
        e.align = chosen(t, r, AlignColumn, alignments);
        e.caption = t->item(r, CaptionColumn) && t->item(r, CaptionColumn)->checkState() == Qt::Checked;
        l.elements.append(e);
    }
    return l;
}

QTableWidget *ReportDesigner::table(const QString &name) const
{
    // An unknown name gives nullptr.
    return m_editorTables.value(name);
}

void ReportDesigner::load(const ReportDefinition &d)
{
    // setCurrentText selects only an existing entry, so a size outside pageSizeNames leaves the
    // box as it was.
    m_pageSizeBox->setCurrentText(d.pageSize);
    m_orientationBox->setCurrentIndex(d.landscape ? 1 : 0);
    const double margins[] = {d.marginLeft, d.marginTop, d.marginRight, d.marginBottom};
    for (int i = 0; i < 4; ++i)
        m_marginSpins[i]->setValue(margins[i]);
    m_tableFontSpin->setValue(d.table.fontSize);
    m_dataSetEdit->setText(d.table.dataSet);
    const QList<std::pair<QString, const ReportBand *>> bands = {
        {"title", &d.title}, {"pageHeader", &d.pageHeader}, {"summary", &d.summary}, {"pageFooter", &d.pageFooter}};
    for (const auto &[name, band] : bands) {
        QTableWidget *t = m_editorTables[name];
        // Blocks itemChanged while the rows are rebuilt.
        const QSignalBlocker block(t);
        t->setRowCount(0);
        // Each text becomes its own row carrying its 1-based line number; band() regroups rows by
        // that number.
        for (qsizetype l = 0; l < band->size(); ++l)
            for (const ReportText &item : band->at(l)) {
                const int r = t->rowCount();
                t->insertRow(r);
                t->setItem(r, 0, new QTableWidgetItem(QString::number(l + 1)));
                t->setItem(r, 1, new QTableWidgetItem(item.text));
                t->setCellWidget(r, 2, choice(alignments, item.align));
                t->setItem(r, 3, new QTableWidgetItem(QString::number(item.size)));
                auto *bold = new QTableWidgetItem;
                bold->setCheckState(item.bold ? Qt::Checked : Qt::Unchecked);
                t->setItem(r, 4, bold);
                t->setItem(r, 5, new QTableWidgetItem(QString::number(item.width)));
                connect(qobject_cast<QComboBox *>(t->cellWidget(r, 2)), &QComboBox::currentIndexChanged, m_previewRefreshTimer,
                        qOverload<>(&QTimer::start));
            }
    }
    loadLabels(d.labels);
    QTableWidget *t = m_editorTables["columns"];
    const QSignalBlocker block(t);
    t->setRowCount(0);
    for (const ReportColumn &c : d.table.columns) {
        const int r = t->rowCount();
        t->insertRow(r);
        t->setItem(r, 0, new QTableWidgetItem(c.title));
        t->setItem(r, 1, new QTableWidgetItem(c.field));
        t->setItem(r, 2, new QTableWidgetItem(QString::number(c.width)));
        t->setCellWidget(r, 3, choice(alignments, c.align));
        t->setItem(r, 4, new QTableWidgetItem(QString::number(c.decimals)));
        t->setCellWidget(r, 5, choice(totals, c.total));
        t->setItem(r, 6, new QTableWidgetItem(c.totalText));
        for (int col : {3, 5})
            connect(qobject_cast<QComboBox *>(t->cellWidget(r, col)), &QComboBox::currentIndexChanged, m_previewRefreshTimer,
                    qOverload<>(&QTimer::start));
    }
}

ReportBand ReportDesigner::band(const QString &name) const
{
    QTableWidget *t = m_editorTables[name];
    QMap<int, ReportLine> lines;
    for (int r = 0; r < t->rowCount(); ++r) {
        ReportText item;
        item.text = cell(t, r, 1);
        item.align = chosen(t, r, 2, alignments);
        item.size = number(t, r, 3);
        item.bold = t->item(r, 4) && t->item(r, 4)->checkState() == Qt::Checked;
        item.width = number(t, r, 5);
        lines[cell(t, r, 0).toInt()].append(item);
    }
    return lines.values();
}

ReportDefinition ReportDesigner::definition() const
{
    ReportDefinition d;
    // Only pageSizeNames were added to the box, so the text is always one of them.
    d.pageSize = m_pageSizeBox->currentText();
    d.landscape = m_orientationBox->currentIndex() == 1;
    d.marginLeft = m_marginSpins[0]->value();
    d.marginTop = m_marginSpins[1]->value();
    d.marginRight = m_marginSpins[2]->value();
    d.marginBottom = m_marginSpins[3]->value();
    d.title = band("title");
    d.pageHeader = band("pageHeader");
    d.summary = band("summary");
    d.pageFooter = band("pageFooter");
    d.table.fontSize = m_tableFontSpin->value();
    // A blank data set name falls back to 查询1, the same name ReportTable starts with.
    d.table.dataSet = m_dataSetEdit->text().trimmed().isEmpty() ? QStringLiteral("查询1") : m_dataSetEdit->text().trimmed();
    QTableWidget *t = m_editorTables["columns"];
    for (int r = 0; r < t->rowCount(); ++r) {
        ReportColumn c;
        c.title = cell(t, r, 0);
        c.field = cell(t, r, 1).trimmed();
        c.width = number(t, r, 2);
        c.align = chosen(t, r, 3, alignments);
        // An empty cell means −1, the value as it comes. Text that is not a whole number is stored
        // as the largest int, so problem() names the column instead of the value changing unseen.
        const QString decimals = cell(t, r, 4).trimmed();
        bool ok = false;
        c.decimals = decimals.isEmpty() ? -1 : decimals.toInt(&ok);
        if (!decimals.isEmpty() && !ok)
            c.decimals = std::numeric_limits<int>::max();  // refused by the check on OK
        c.total = chosen(t, r, 5, totals);
        c.totalText = cell(t, r, 6);
        d.table.columns.append(c);
    }
    // labels() is read whether or not the sheet is enabled; toJson writes the labels key only when
    // it is.
    d.labels = labels();
    return d;
}

void ReportDesigner::accept()
{
    // On a problem the dialog stays open and shows the first fault problem() finds.
    if (const QString problem = definition().problem(); !problem.isEmpty()) {
        Messages::info(this, problem);
        return;
    }
    QDialog::accept();
}

void ReportDesigner::refreshPreview()
{
    // The reason is updated before the preview repaints.
    showBlankReason();
    m_previewWidget->updatePreview();
}

// A blank preview says why under it, so a value that breaks the sheet is named as it is typed
// rather than on OK.
void ReportDesigner::showBlankReason()
{
    // Rebuilt from the widgets each time, as the preview is.
    const QString why = definition().blankReason();
    m_previewProblemLabel->setText(why);
    m_previewProblemLabel->setVisible(!why.isEmpty());
}
