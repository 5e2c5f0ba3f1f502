/*
 * A window that reads a finance spreadsheet of net values. It asks for a file and a confirmation,
 * then shows a preview through SpreadsheetPreview. After that it parses and writes the values with
 * NetValues, showing a progress bar while it works. A NetValueError becomes a message and writes
 * nothing. Other exceptions leave through the guarded connection. After a successful reading, each
 * row's log lines are appended to the read-only memo.
 */
#include "netvalueswindow.h"
#include "equipment/netvalues.h"
#include "spreadsheet/spreadsheetreader.h"
#include "widgets/filedialogs.h"
#include "widgets/guarded.h"
#include "widgets/messages.h"
#include "widgets/buttons.h"
#include "widgets/spreadsheetpreview.h"
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
using Buttons::button;

// Keeps the window painted while a long file is read, without letting the user start anything.
void repaintNow()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
}

NetValuesWindow::NetValuesWindow(Database &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setObjectName("Frmdqjz");
    setWindowTitle(QStringLiteral("读取净值"));

    m_readButton = button("BitBtn1", QStringLiteral("选择读取文件"));
    m_quitButton = button("BitBtn2", QStringLiteral("退出"));

    auto *monitor = new QGroupBox(QStringLiteral("状态监控"));
    monitor->setObjectName("GroupBox1");
    m_log = new QPlainTextEdit;
    m_log->setObjectName("Memo1");
    m_log->setReadOnly(true);
    m_progress = new QProgressBar;
    m_progress->setObjectName("ProgressBar1");
    // The bar shows only during a reading.
    m_progress->setVisible(false);
    auto *monitorLayout = new QVBoxLayout(monitor);
    monitorLayout->addWidget(m_log);
    monitorLayout->addWidget(m_progress);

    auto *note = new QLabel(QStringLiteral("说明：将财务提供的净值放入EXCEL，第一列为财务编号，第二列为净值。"));
    note->setObjectName("Label1");
    note->setStyleSheet(QStringLiteral("color: red"));
    note->setWordWrap(true);

    auto *top = new QHBoxLayout;
    top->addWidget(m_readButton);
    top->addStretch();
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(note, 1);
    bottom->addWidget(m_quitButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(monitor, 1);
    layout->addLayout(bottom);

    // Exceptions other than NetValueError leave readFile through this guarded connection.
    connectGuarded(m_readButton, &QPushButton::clicked, this, [this] { readFile(); });
    connect(m_quitButton, &QPushButton::clicked, this, &QWidget::close);
    resize(560, 400);
}

void NetValuesWindow::showProgress(int done, int total)
{
    // The range is set at each call because write reports its own total.
    m_progress->setRange(0, total);
    m_progress->setValue(done);
    repaintNow();
}

void NetValuesWindow::readFile()
{
    const QString path = FileDialogs::open(this, QStringLiteral("选择读取文件"), FileDialogs::Files::Spreadsheet,
                                           QStringLiteral("EXCEL (*.xls *.xlsx *.csv)"));
    if (path.isEmpty())
        return;
    // The confirmation comes before the file is opened, so declining reads nothing.
    if (!Messages::askOkCancel(this, QStringLiteral("您确定要更新净值吗？更新后将不能恢复。")))
        return;

    // The file is read (on a worker thread, with its own progress and 取消) and its first rows
    // shown as they will be read before any value is written.
    const std::optional<Worksheet> sheet =
        SpreadsheetPreview::open(this, {path, NetValues::columnTitles(), QStringLiteral("读取")});
    // No worksheet means the preview was cancelled or the file could not be read, and nothing is
    // written.
    if (!sheet)
        return;

    QList<NetValueRow> rows;
    QString refusal;
    {
        // The progress shows while the values are written, and is gone before any message.
        m_readButton->setEnabled(false);
        // A 0–0 range shows a busy bar until write reports its first step.
        m_progress->setRange(0, 0);
        m_progress->setVisible(true);
        repaintNow();
        // The destructor hides the bar and enables the button again when the block is left,
        // whether normally or by an exception.
        struct Restore {
            NetValuesWindow *window;
            ~Restore()
            {
                window->m_progress->setVisible(false);
                window->m_readButton->setEnabled(true);
            }
        } restore{this};
        try {
            rows = NetValues::rowsOf(*sheet);
            NetValues(m_db).write(rows, [this](int done, int total) { showProgress(done, total); }, QFileInfo(path).fileName());
        } catch (const NetValueError &e) {
            // The message is kept and shown after the block, so the progress bar is already gone.
            refusal = e.message();
        }
    }
    if (!refusal.isEmpty()) {
        Messages::info(this, refusal);
        return;
    }
    // The log lines are added only after the values have been written and committed.
    for (const QString &line : NetValues::logOf(rows))
        m_log->appendPlainText(line);
    Messages::info(this, QStringLiteral("数据读取完毕。"));
}
