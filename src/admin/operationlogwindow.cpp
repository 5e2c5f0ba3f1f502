/*
 * Builds the operation log window: filter widgets above a grid of entries, with buttons to check
 * the log's hash chain and to print. A query reads the widgets into a LogFilter, passes it to
 * OperationLogQuery::entries and, once rows come back, keeps that filter and a condition text in
 * m_shown and m_shownConditions. showEntry, runCheck and print all work from m_shown rather than
 * from the widgets, so they act on the log whose rows are on screen even after a filter is altered
 * without a new query. Choosing another log refills the operator, command and action lists from
 * that log before querying it.
 */
#include "operationlogwindow.h"
#include "core/database.h"
#include "core/session.h"
#include "widgets/buttons.h"
#include "widgets/codenamelist.h"
#include "widgets/commandhost.h"
#include "widgets/datagrid.h"
#include "widgets/dateedit.h"
#include "widgets/enternavigation.h"
#include "widgets/guarded.h"
#include "widgets/messages.h"
#include "widgets/printservice.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace {
using Buttons::button;

// The text of the "all" entry in each filter list, and also the condition text a report carries
// when no list or key is set.
const QString All = QStringLiteral("全部");
// Names the live log in the log list and on the report; its code in the list is empty, which
// LogFilter reads as the live log.
const QString LiveLog = QStringLiteral("当前日志");
const QString ReportName = QStringLiteral("操作日志表");

// The list is sized for at least length characters and keeps that width instead of growing with
// its longest entry.
CodeNameList *list(const char *name, int length)
{
    auto *l = new CodeNameList;
    l->setObjectName(name);
    l->setMinimumContentsLength(length);
    l->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return l;
}

// Commands and actions are plain texts: one column, passed by fillLists as both name and code, so
// each text is its own code.
RowSet textRows(const QStringList &values)
{
    RowSet rows({QStringLiteral("text")});
    for (const QString &v : values)
        rows.append({v});
    return rows;
}

// Refills a list and keeps its choice when the new values still hold it.
void refill(CodeNameList *list, const RowSet &rows, const QString &name, const QString &code, const QString &allText)
{
    // Read before fill replaces the entries, so the former choice can be looked for among the new
    // ones.
    const QString chosen = list->currentCode();
    list->fill(rows, name, code, allText);
    list->selectCode(chosen);
}
}

OperationLogWindow::OperationLogWindow(Database &db, QWidget *parent) : QWidget(parent), m_db(db), m_query(db)
{
    setObjectName("Frmczrz");
    setWindowTitle(QStringLiteral("操作日志"));

    m_logList = list("ComboBox1", 16);
    m_fromDate = DateEdit::create("DateTimePicker1");
    m_toDate = DateEdit::create("DateTimePicker2");
    // The first of the current month: on the 15th, addDays(1 - 15) moves back 14 days to the 1st.
    m_fromDate->setDate(QDate::currentDate().addDays(1 - QDate::currentDate().day()));
    m_operatorList = list("ComboBox2", 10);
    m_commandList = list("ComboBox3", 10);
    m_actionList = list("ComboBox4", 6);
    m_keyEdit = new QLineEdit;
    m_keyEdit->setObjectName("Edit1");
    m_keyEdit->setMaxLength(100);
    m_queryButton = button("BitBtn1", QStringLiteral("查询"));

    // Two lines of label-and-field pairs, 查询 at the end of the second, beside the key text.
    auto *filters = new QGridLayout;
    // Pair i of a line puts its label in column 2*i and its field in 2*i+1; the second line's four
    // pairs fill columns 0 to 7, so 查询 sits in column 8 and column 9 takes the spare width.
    const QList<QList<std::pair<QString, QWidget *>>> lines = {
        {{QStringLiteral("日志："), m_logList}, {QStringLiteral("起始日期："), m_fromDate}, {QStringLiteral("截止日期："), m_toDate}},
        {{QStringLiteral("操作员："), m_operatorList}, {QStringLiteral("命令："), m_commandList},
         {QStringLiteral("操作："), m_actionList}, {QStringLiteral("关键字："), m_keyEdit}}};
    for (int line = 0; line < lines.size(); ++line)
        for (int i = 0; i < lines[line].size(); ++i) {
            auto *label = new QLabel(lines[line][i].first);
            label->setBuddy(lines[line][i].second);
            filters->addWidget(label, line, 2 * i, Qt::AlignRight);
            filters->addWidget(lines[line][i].second, line, 2 * i + 1);
        }
    m_keyEdit->setMinimumWidth(160);
    filters->addWidget(m_queryButton, 1, 8);
    filters->setColumnStretch(9, 1);

    m_grid = new DataGrid;
    m_grid->setObjectName("DBGridEh1");
    buildGrid();
    auto *results = new QGroupBox(QStringLiteral("查询结果"));
    auto *resultsLayout = new QVBoxLayout(results);
    resultsLayout->addWidget(m_grid);

    m_headLabel = new QLabel;
    m_headLabel->setObjectName("Label1");
    m_headLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_helpButton = button("BitBtn15", QStringLiteral("帮助"));
    m_checkButton = button("BitBtn4", QStringLiteral("校验"));
    m_printButton = button("BitBtn2", QStringLiteral("打印"));
    m_quitButton = button("BitBtn3", QStringLiteral("退出"));
    // Print stays off until a query returns at least one row.
    m_printButton->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_helpButton);
    buttons->addWidget(m_headLabel, 1);
    for (QPushButton *b : {m_checkButton, m_printButton, m_quitButton})
        buttons->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(results, 1);
    layout->addLayout(buttons);

    // Tab order follows the filters as laid out, ending on 查询.
    setTabOrder(m_logList, m_fromDate);
    setTabOrder(m_fromDate, m_toDate);
    setTabOrder(m_toDate, m_operatorList);
    setTabOrder(m_operatorList, m_commandList);
    setTabOrder(m_commandList, m_actionList);
    setTabOrder(m_actionList, m_keyEdit);
    setTabOrder(m_keyEdit, m_queryButton);
    EnterNavigation::install(this);

    connectGuarded(m_queryButton, &QPushButton::clicked, this, [this] { query(); });
    connectGuarded(m_checkButton, &QPushButton::clicked, this, [this] { checkChain(); });
    connectGuarded(m_printButton, &QPushButton::clicked, this, [this] { print(); });
    connect(m_quitButton, &QPushButton::clicked, this, &QWidget::close);
    connectGuarded(m_helpButton, &QPushButton::clicked, this, [this] {
        if (HelpService *h = HelpService::instance())
            h->showHelp(windowTitle());
    });
    // Another log brings its own operators, commands and actions, and is shown at once.
    connect(m_logList, &QComboBox::currentIndexChanged, this, [this] {
        // fillLists reads the new log's code from m_logList, so it must run before query, which
        // reads the refilled lists.
        guarded(this, [this] {
            fillLists();
            query();
        });
    });
    connect(m_grid, &DataGrid::rowActivated, this, [this](int row) { guarded(this, [this, row] { showEntry(row); }); });

    // The window opens on this month's entries of the live log.
    guarded(this, [this] {
        // fillLogs first: fillLists and query both read the chosen log's code from m_logList.
        fillLogs();
        fillLists();
        query();
    });
    m_fromDate->setFocus();
    // The grid's fitted width plus 40, held between 900 and 1300: a fitted width of 1024 gives
    // 1064, one of 700 gives 900.
    resize(std::clamp(m_grid->fittedWidth() + 40, 900, 1300), 600);
}

void OperationLogWindow::buildGrid()
{
    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    GridColumnDef number{QStringLiteral("序号"), "xh", {}, Qt::AlignRight | Qt::AlignVCenter, 64};
    number.decimals = 0;
    m_grid->setColumns({number,
                        {QStringLiteral("时间"), "sj", {}, left, 140},
                        {QStringLiteral("操作员"), "czybh", {}, left, 56},
                        {QStringLiteral("工作站"), "gzz", {}, left, 100},
                        {QStringLiteral("命令"), "ml", {}, left, 100},
                        {QStringLiteral("操作"), "dz", {}, left, 64},
                        {QStringLiteral("关键字"), "gjz", {}, left, 120},
                        {QStringLiteral("摘要"), "zy", {}, left, 380}});
    // The rows already come ordered by xh from entries(), so the mark matches them without a sort
    // here.
    m_grid->setSortMark("xh", false);
    m_grid->setFooterBackground(QColor(255, 255, 200));
    // The label sits under the number column and the count of rows under the time column.
    m_grid->setFooter("xh", DataGrid::Footer::Text, QStringLiteral("合计："));
    m_grid->setFooter("sj", DataGrid::Footer::Count);
    m_grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void OperationLogWindow::fillLogs()
{
    // The live log first, with an empty code, then the kept log of each restored backup, its name
    // serving as both name and code, which entries() binds as gdbh.
    RowSet logs({QStringLiteral("name"), QStringLiteral("code")});
    logs.append({LiveLog, QString()});
    for (const QString &archive : LogChain::archives(m_db))
        logs.append({archive, archive});
    // Without the blocker the refill would fire currentIndexChanged, whose handler fills the lists
    // and queries; the constructor does both itself right after.
    const QSignalBlocker block(m_logList);
    refill(m_logList, logs, QStringLiteral("name"), QStringLiteral("code"), {});
}

void OperationLogWindow::fillLists()
{
    // The lists come from the log chosen now, so a list never offers an operator, command or
    // action that log lacks.
    const QString archive = m_logList->currentCode();
    const OperationLogQuery::Choices choices = m_query.choices(archive);
    refill(m_operatorList, choices.operators, QStringLiteral("name"), QStringLiteral("czybh"), All);
    refill(m_commandList, textRows(choices.commands), QStringLiteral("text"), QStringLiteral("text"), All);
    refill(m_actionList, textRows(choices.actions), QStringLiteral("text"), QStringLiteral("text"), All);
}

void OperationLogWindow::showHead()
{
    // The head is always the live log's, even while a kept log is shown; the label holds its
    // number and the first 16 characters of its hash.
    const OperationLog::Head head = OperationLog::head(m_db);
    m_headLabel->setText(QStringLiteral("当前日志末条：第 %1 条，校验值 %2").arg(head.seq).arg(head.hash.left(16)));
}

void OperationLogWindow::query()
{
    // An end date before the start date is refused: nothing is read and the shown rows stay as
    // they were.
    if (m_toDate->date() < m_fromDate->date()) {
        Messages::info(this, QStringLiteral("起始日期不能大于截止日期！"));
        m_toDate->setFocus();
        return;
    }
    LogFilter f;
    f.archive = m_logList->currentCode();
    f.from = m_fromDate->date();
    f.to = m_toDate->date();
    f.operatorCode = m_operatorList->currentCode();
    f.command = m_commandList->currentCode();
    f.action = m_actionList->currentCode();
    // Trimmed, so blanks alone mean no key condition.
    f.keyText = m_keyEdit->text().trimmed();
    QStringList conditions;
    // Each list with a choice adds its caption and shown text, such as "命令：" and the chosen
    // command; the key adds "关键字含：" and the text.
    for (const auto &[caption, list] : {std::pair{QStringLiteral("操作员"), m_operatorList},
                                        std::pair{QStringLiteral("命令"), m_commandList},
                                        std::pair{QStringLiteral("操作"), m_actionList}})
        if (!list->currentCode().isEmpty())
            conditions << caption + QStringLiteral("：") + list->currentText();
    if (!f.keyText.isEmpty())
        conditions << QStringLiteral("关键字含：") + f.keyText;

    // Print goes off first and comes on again only when the new rows are not empty.
    m_printButton->setEnabled(false);
    // A query that fails leaves the last result with what it was asked with.
    RowSet rows = m_query.entries(f);
    m_shown = f;
    // All when nothing narrows the query; otherwise the conditions joined by "；".
    m_shownConditions = conditions.isEmpty() ? All : conditions.join(QStringLiteral("；"));
    m_grid->setRows(std::move(rows));
    m_printButton->setEnabled(!m_grid->rows().isEmpty());
    // The head is read again on each query, since the live log may have grown meanwhile.
    showHead();
}

void OperationLogWindow::showEntry(int row)
{
    const RowSet &rows = m_grid->rows();
    // A row index outside the shown rows is ignored.
    if (row < 0 || row >= rows.rowCount())
        return;
    // Read afresh by the shown log and the row's number, not by the log chosen now, so both hashes
    // come from the stored row.
    const std::optional<OperationLog::Stored> e = m_query.entry(m_shown.archive, rows.value(row, "xh").toLongLong());
    // That log no longer holds this number, so the user is asked to query again.
    if (!e) {
        Messages::info(this, QStringLiteral("该记录已不存在，请重新查询。"));
        return;
    }
    const QStringList lines = {QStringLiteral("序号：%1").arg(e->seq),
                               QStringLiteral("时间：") + e->time,
                               QStringLiteral("操作员：") + e->operatorCode,
                               QStringLiteral("工作站：") + e->workstation,
                               QStringLiteral("命令：") + e->command,
                               QStringLiteral("操作：") + e->action,
                               QStringLiteral("关键字：") + e->key,
                               QStringLiteral("摘要：") + e->summary,
                               QStringLiteral("上一条校验值：") + e->previous,
                               QStringLiteral("本条校验值：") + e->hash};
    Messages::info(this, lines.join('\n'));
}

std::optional<LogChain::Result> OperationLogWindow::runCheck()
{
    // Shown only when the check takes a while; modal over the window, and 取消 stops it.
    QProgressDialog progress(QStringLiteral("正在校验操作日志……"), QStringLiteral("取消"), 0, 1000, this);
    progress.setObjectName(QStringLiteral("checkProgress"));
    progress.setWindowTitle(QStringLiteral("校验"));
    progress.setWindowModality(Qt::WindowModal);
    // Appears only when the check still runs after 500 ms.
    progress.setMinimumDuration(500);
    // Without auto reset and auto close, reaching 1000 neither resets nor hides the dialog
    // mid-check; it is closed explicitly after the check returns.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    // The callback answers false once 取消 has been pressed.
    const LogChain::Result result = LogChain::check(m_db, m_shown.archive, [&progress](qint64 done, qint64 total) {
        // Per mille of the entries done, computed in 64 bits and capped at 1000: 250 of 1000 gives
        // 250, 3 of 7 gives 428; a total of 0 shows 0.
        progress.setValue(total > 0 ? int(std::min<qint64>(1000, done * 1000 / total)) : 0);
        return !progress.wasCanceled();
    });
    progress.close();
    // A stopped check yields nothing, so neither a message nor a print follows.
    if (result.stopped)
        return std::nullopt;
    return result;
}

void OperationLogWindow::checkChain()
{
    // Only a check that ran to its end shows its message.
    if (const std::optional<LogChain::Result> result = runCheck())
        Messages::info(this, result->message());
}

QVariantMap OperationLogWindow::reportVariables(const LogChain::Result &check) const
{
    // The head is the live log's, even when the report lists a kept log; an invalid shown date
    // prints as an empty text.
    const OperationLog::Head head = OperationLog::head(m_db);
    return {{QStringLiteral("单位名称"), session().pubtitle},
            {QStringLiteral("日志"), m_shown.archive.isEmpty() ? LiveLog : m_shown.archive},
            {QStringLiteral("起始日期"), m_shown.from.toString(Qt::ISODate)},
            {QStringLiteral("截止日期"), m_shown.to.toString(Qt::ISODate)},
            {QStringLiteral("查询条件"), m_shownConditions},
            {QStringLiteral("末条序号"), QString::number(head.seq)},
            {QStringLiteral("末条校验值"), head.hash},
            {QStringLiteral("校验结果"), check.message()}};
}

void OperationLogWindow::print()
{
    PrintService *printer = PrintService::instance();
    // Without a print service or any rows nothing happens.
    if (!printer || m_grid->rows().isEmpty())
        return;
    // The check runs now, at print time, so the report carries a fresh result; stopping it prints
    // nothing.
    if (const std::optional<LogChain::Result> check = runCheck())
        printer->print(this, ReportName, m_grid->rows(), reportVariables(*check));
}
