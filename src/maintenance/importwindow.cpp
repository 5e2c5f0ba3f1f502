/*
 * Builds the reference-data import window and runs one import from it. The constructor fills the
 * kind box from ReferenceImport::kinds, storing each kind's number as item data and leaving
 * nothing chosen. It then connects the box to showLayout and the import button to importFile.
 * importFile asks for a file, confirms the deletion and the reading, and lets the user check the
 * sheet in a preview. It then passes the sheet to ReferenceImport::run and copies that run's log
 * into m_log. Both showLayout and importFile read the kind from the box's item data, so the layout
 * shown and the import run always match.
 */
#include "importwindow.h"
#include "maintenance/referenceimport.h"
#include "spreadsheet/spreadsheetreader.h"
#include "widgets/filedialogs.h"
#include "widgets/guarded.h"
#include "widgets/messages.h"
#include "widgets/buttons.h"
#include "widgets/spreadsheetpreview.h"
#include <QFileInfo>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
using Buttons::button;

// Wraps content in a named, titled group box with its own vertical layout; adding content
// reparents it to the box.
QGroupBox *group(const char *name, const QString &title, QWidget *content)
{
    auto *g = new QGroupBox(title);
    g->setObjectName(name);
    auto *layout = new QVBoxLayout(g);
    layout->addWidget(content);
    return g;
}
}

ImportWindow::ImportWindow(Database &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setObjectName("Frmsjdr");
    setWindowTitle(QStringLiteral("数据导入"));

    auto *kindLabel = new QLabel(QStringLiteral("请选择要导入的数据："));
    kindLabel->setObjectName("Label1");
    m_kindBox = new QComboBox;
    m_kindBox->setObjectName("ComboBox1");
    // Each item carries its kind as an int, so currentData can be turned back into a
    // ReferenceKind.
    for (ReferenceKind kind : ReferenceImport::kinds())
        m_kindBox->addItem(ReferenceImport::caption(kind), QVariant::fromValue(int(kind)));
    // With no selection, currentData is invalid until a kind is picked: showLayout then shows
    // nothing and importFile refuses to run.
    m_kindBox->setCurrentIndex(-1);
    kindLabel->setBuddy(m_kindBox);
    m_deleteExistingBox = new QCheckBox(QStringLiteral("删除现有数据"));
    m_deleteExistingBox->setObjectName("CheckBox1");

    m_layoutText = new QPlainTextEdit;
    m_layoutText->setObjectName("Memo1");
    m_layoutText->setReadOnly(true);
    m_layoutText->setStyleSheet(QStringLiteral("color: blue"));
    // Seven text lines plus 12 pixels: with a line spacing of 16 that is 16 × 7 + 12 = 124 pixels.
    m_layoutText->setFixedHeight(m_layoutText->fontMetrics().lineSpacing() * 7 + 12);

    m_log = new QPlainTextEdit;
    m_log->setObjectName("Memo2");
    m_log->setReadOnly(true);
    // Without wrapping, long log lines scroll sideways instead.
    m_log->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_log->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_log->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    m_importButton = button("BitBtn1", QStringLiteral("选择文件并导入"));
    m_quitButton = button("BitBtn2", QStringLiteral("退出"));

    auto *top = new QHBoxLayout;
    top->addWidget(kindLabel);
    top->addWidget(m_kindBox);
    top->addSpacing(16);
    top->addWidget(m_deleteExistingBox);
    top->addStretch();
    auto *actions = new QHBoxLayout;
    actions->addWidget(m_importButton);
    actions->addStretch();
    actions->addWidget(m_quitButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(group("GroupBox1", QStringLiteral("格式说明"), m_layoutText));
    layout->addLayout(actions);
    // Stretch factor 1 gives the log all the spare height when the window grows.
    layout->addWidget(group("GroupBox2", QStringLiteral("导入状态"), m_log), 1);

    // Every change of kind, including a return to no selection, refreshes the layout text.
    connect(m_kindBox, &QComboBox::currentIndexChanged, this, [this] { showLayout(); });
    connectGuarded(m_importButton, &QPushButton::clicked, this, [this] { importFile(); });
    connect(m_quitButton, &QPushButton::clicked, this, &QWidget::close);
    resize(620, 560);
}

void ImportWindow::showLayout()
{
    // An invalid QVariant (index -1) clears the text instead of describing a kind.
    const QVariant kind = m_kindBox->currentData();
    m_layoutText->setPlainText(kind.isValid() ? ReferenceImport::layoutText(ReferenceKind(kind.toInt())) : QString());
}

void ImportWindow::importFile()
{
    const QString path = FileDialogs::open(this, QStringLiteral("选择文件并导入"), FileDialogs::Files::Spreadsheet,
                                           QStringLiteral("EXCEL (*.xls *.xlsx *.csv)"));
    // An empty path ends here, before any question is asked.
    if (path.isEmpty())
        return;
    // The checkbox is read once, so the question asked and the run both use the same choice.
    const bool deleteExisting = m_deleteExistingBox->isChecked();
    // The deletion warning comes first and only when deletion is ticked; Cancel at either question
    // leaves the window and its log untouched.
    if (deleteExisting && !Messages::askOkCancel(this, QStringLiteral("您确定要删除原数据吗？删除后将不能恢复。")))
        return;
    if (!Messages::askOkCancel(this, QStringLiteral("您确定读入数据吗？")))
        return;
    const QVariant kind = m_kindBox->currentData();
    // A missing kind is reported by adding to the log without clearing it.
    if (!kind.isValid()) {
        m_log->appendPlainText(QStringLiteral("未选择要导入的数据！"));
        return;
    }

    // The user sees the rows as they will be read (and the encoding of a text file) before
    // anything is written.
    const ReferenceKind chosen = ReferenceKind(kind.toInt());
    const std::optional<Worksheet> sheet =
        SpreadsheetPreview::open(this, {path, ReferenceImport::columnTitles(chosen), QStringLiteral("导入")});
    if (!sheet)
        return;  // nothing read, nothing changed: the log stays
    // The log is cleared only after a sheet has been read, so the earlier output stays if the
    // preview is cancelled.
    m_log->clear();
    // run does all the writing in one transaction; only the file's name, not its full path, goes
    // into the operation log summary.
    const ReferenceImport::Outcome outcome = ReferenceImport(m_db).run(chosen, *sheet, deleteExisting, QFileInfo(path).fileName());
    for (const QString &line : outcome.log)
        m_log->appendPlainText(line);
    // Whenever run reports failure it has just appended its failure line, so constLast always has
    // a line to show.
    Messages::info(this, outcome.imported ? QStringLiteral("数据读取完毕。") : outcome.log.constLast());
}
