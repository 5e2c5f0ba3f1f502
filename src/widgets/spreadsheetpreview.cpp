/*
 * Previews a spreadsheet or text file before it is read in. open runs SpreadsheetPreviewDialog
 * modally, or, when a responder is set, reads the file without a window and lets the responder
 * answer. Both paths start a WorksheetLoader with automatic encoding, restart it with UTF-8 or GBK
 * when asked, and show the first Rows rows through of, with control characters spelled out by
 * visible. A loader refusal ends either path with an info box and no sheet.
 */
#include "spreadsheetpreview.h"
#include "buttons.h"
#include "messages.h"
#include "spreadsheet/worksheetloader.h"
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace SpreadsheetPreview {
namespace {
Responder responder;

QString encodingName(TextEncoding encoding)
{
    return encoding == TextEncoding::Gbk ? QStringLiteral("GBK") : QStringLiteral("UTF-8");
}

// Control characters written out as the import's refusal names them ("[U+000A 换行符]"), so a
// value that will be refused shows why. (The fonts have no glyphs for the control pictures.)
QString visible(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (QChar c : text) {
        // Only the Other_Control category is replaced; every other character, spaces included,
        // passes unchanged.
        if (c.category() != QChar::Other_Control) {
            shown += c;
            continue;
        }
        // There is one call per character, so each control character gets its own brackets.
        shown += '[' + Worksheet::forbiddenCharacterIn(QString(c)) + ']';
    }
    return shown;
}

// The reading without a window, for the responder.
std::optional<Worksheet> answered(QWidget *parent, const Request &request)
{
    WorksheetLoader loader;
    TextEncoding encoding = TextEncoding::Automatic;
    // Each pass reads the whole file again with the encoding the responder last asked for, until
    // the responder accepts or cancels or the reading fails.
    for (;;) {
        // A local event loop waits for finished, which keeps this function synchronous.
        QEventLoop loop;
        QObject::connect(&loader, &WorksheetLoader::finished, &loop, &QEventLoop::quit);
        loader.start(request.path, encoding);
        loop.exec();
        // The refusal is shown here because this path never opens the dialog.
        if (!loader.refusal().isEmpty()) {
            Messages::info(parent, loader.refusal());
            return std::nullopt;
        }
        // With neither a sheet nor a refusal there is nothing to preview, and the result is the
        // same as a cancel.
        if (!loader.sheet())
            return std::nullopt;
        // The responder sees the same Shown the dialog's table is filled from.
        switch (responder(of(*loader.sheet(), int(request.columns.size())))) {
        case Answer::Accept: return loader.sheet();
        case Answer::Cancel: return std::nullopt;
        case Answer::ReadAsUtf8: encoding = TextEncoding::Utf8; break;
        case Answer::ReadAsGbk: encoding = TextEncoding::Gbk; break;
        }
    }
}
}

Shown of(const Worksheet &sheet, int columns)
{
    Shown shown;
    shown.rowCount = sheet.rowCount();
    shown.textFile = sheet.textFile();
    // Worksheet rows and columns count from 1. A 500-row sheet gives only its first Rows rows,
    // while rowCount stays 500 for the summary.
    for (int row = 1; row <= std::min(Rows, shown.rowCount); ++row) {
        QStringList values;
        for (int column = 1; column <= columns; ++column)
            values << sheet.text(row, column);
        shown.rows << values;
    }
    return shown;
}

void setResponder(Responder r)
{
    responder = std::move(r);
}

std::optional<Worksheet> open(QWidget *parent, const Request &request)
{
    if (responder)
        return answered(parent, request);
    SpreadsheetPreviewDialog dialog(request, parent);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The refusal is checked before the answer, because a refused reading rejects the dialog
    // itself.
    if (!dialog.refusal().isEmpty()) {
        Messages::info(parent, dialog.refusal());
        return std::nullopt;
    }
    // A cancel, or a reading that ended with no sheet, gives nullopt.
    return accepted ? dialog.takeSheet() : std::nullopt;
}
}

SpreadsheetPreviewDialog::SpreadsheetPreviewDialog(const SpreadsheetPreview::Request &request, QWidget *parent)
    : QDialog(parent), m_request(request), m_loader(new WorksheetLoader(this))
{
    setObjectName("SpreadsheetPreview");
    setWindowTitle(QStringLiteral("读取预览"));

    auto *fileLabel = new QLabel(QStringLiteral("文件：%1").arg(QDir::toNativeSeparators(request.path)));
    fileLabel->setObjectName("FileLabel");
    fileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_encodingLabel = new QLabel(QStringLiteral("文字编码："));
    m_encodingBox = new QComboBox;
    m_encodingBox->setObjectName("EncodingBox");
    // The item data holds the TextEncoding as an int; the activated handler reads it back and
    // showSheet finds it again with findData.
    m_encodingBox->addItem(QStringLiteral("UTF-8"), int(TextEncoding::Utf8));
    m_encodingBox->addItem(QStringLiteral("GBK"), int(TextEncoding::Gbk));
    m_encodingLabel->setBuddy(m_encodingBox);
    m_encodingNote = new QLabel;
    m_encodingNote->setObjectName("EncodingNote");
    auto *encodingRow = new QHBoxLayout;
    encodingRow->addWidget(m_encodingLabel);
    encodingRow->addWidget(m_encodingBox);
    encodingRow->addWidget(m_encodingNote);
    encodingRow->addStretch();

    m_warning = new QLabel;
    m_warning->setObjectName("EncodingWarning");
    m_warning->setWordWrap(true);
    m_warning->setStyleSheet(QStringLiteral("color: red"));

    m_table = new QTableWidget(0, int(request.columns.size()));
    m_table->setObjectName("PreviewTable");
    m_table->setHorizontalHeaderLabels(request.columns);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    m_summary = new QLabel;
    m_summary->setObjectName("RowsNote");
    m_readingLabel = new QLabel(QStringLiteral("正在读取文件……"));
    m_progress = new QProgressBar;
    m_progress->setObjectName("ReadingProgress");
    // progressed is connected straight to setValue, so its values count against this range of
    // 1000.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);

    m_acceptButton = Buttons::button("AcceptButton", request.acceptText);
    m_cancelButton = Buttons::button("CancelButton", QStringLiteral("取消"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_summary, 1);
    buttons->addWidget(m_acceptButton);
    buttons->addWidget(m_cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fileLabel);
    layout->addLayout(encodingRow);
    layout->addWidget(m_warning);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_readingLabel);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);

    // The encoding is a question for text files only, which the reading tells.
    for (QWidget *w : std::initializer_list<QWidget *>{m_encodingLabel, m_encodingBox, m_encodingNote, m_warning})
        w->setVisible(false);

    connect(m_loader, &WorksheetLoader::progressed, m_progress, &QProgressBar::setValue);
    connect(m_loader, &WorksheetLoader::finished, this, &SpreadsheetPreviewDialog::readingDone);
    // activated fires only on a user's choice, not on setCurrentIndex in showSheet, so a detected
    // encoding never starts another reading.
    connect(m_encodingBox, &QComboBox::activated, this, [this] {
        m_encodingChosen = true;
        read(TextEncoding(m_encodingBox->currentData().toInt()));
    });
    connect(m_acceptButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    resize(680, 500);
    // The first reading starts here, so the table fills while exec runs.
    read(TextEncoding::Automatic);
}

// The loader's destructor stops a reading still running: closing the dialog cancels it.
SpreadsheetPreviewDialog::~SpreadsheetPreviewDialog() = default;

bool SpreadsheetPreviewDialog::reading() const
{
    return m_loader->running();
}

void SpreadsheetPreviewDialog::read(TextEncoding encoding)
{
    // Dropping the old sheet and disabling accept keep a half-read file from being accepted. The
    // box is disabled so that no second reading starts over this one.
    m_sheet.reset();
    m_acceptButton->setEnabled(false);
    m_encodingBox->setEnabled(false);
    m_progress->setValue(0);
    m_readingLabel->setVisible(true);
    m_progress->setVisible(true);
    m_loader->start(m_request.path, encoding);
}

void SpreadsheetPreviewDialog::readingDone()
{
    m_readingLabel->setVisible(false);
    m_progress->setVisible(false);
    // The refusal is kept for open to show after exec returns, and the dialog then rejects itself.
    if (!m_loader->refusal().isEmpty()) {
        m_refusal = m_loader->refusal();
        reject();
        return;
    }
    if (!m_loader->sheet()) {
        reject();
        return;
    }
    m_sheet = m_loader->sheet();
    showSheet();
    m_acceptButton->setEnabled(true);
    m_encodingBox->setEnabled(true);
}

void SpreadsheetPreviewDialog::showSheet()
{
    const SpreadsheetPreview::Shown shown = SpreadsheetPreview::of(*m_sheet, int(m_request.columns.size()));
    // There is one table row per shown row, at most Rows, and the headers number them from 1 as
    // the file does.
    m_table->setRowCount(int(shown.rows.size()));
    for (int r = 0; r < shown.rows.size(); ++r) {
        m_table->setVerticalHeaderItem(r, new QTableWidgetItem(QString::number(r + 1)));
        for (int c = 0; c < shown.rows[r].size(); ++c)
            m_table->setItem(r, c, new QTableWidgetItem(SpreadsheetPreview::visible(shown.rows[r][c])));
    }
    // For example, 0 rows reports an empty file, and more than Rows reports both the total and how
    // many are shown.
    m_summary->setText(shown.rowCount == 0 ? QStringLiteral("文件中没有数据。")
                       : shown.rowCount <= SpreadsheetPreview::Rows
                           ? QStringLiteral("文件共 %1 行。").arg(shown.rowCount)
                           : QStringLiteral("文件共 %1 行，这里是前 %2 行。").arg(shown.rowCount).arg(SpreadsheetPreview::Rows));

    const bool text = shown.textFile.has_value();
    m_encodingLabel->setVisible(text);
    m_encodingBox->setVisible(text);
    m_encodingNote->setVisible(text);
    // The warning needs both a text file and a doubtful reading; for other files the whole
    // encoding row stays hidden.
    m_warning->setVisible(text && shown.textFile->doubtful);
    if (!text)
        return;
    const TextEncoding encoding = shown.textFile->encoding;
    m_encodingBox->setCurrentIndex(m_encodingBox->findData(int(encoding)));
    // The note tells whether the encoding came from the file or from detection, and it is blank
    // once the user has picked one.
    m_encodingNote->setText(m_encodingChosen              ? QString()
                            : shown.textFile->markedInFile ? QStringLiteral("（文件中注明）")
                                                           : QStringLiteral("（自动识别）"));
    m_warning->setText(
        QStringLiteral("按 %1 读出的文字中有无法识别或不常用的字符，文件可能是别的编码（如繁体中文 Big5、日文 Shift-JIS "
                       "或西文编码）。请核对下面的文字：不对时换一种编码，或取消后在电子表格程序中把文件另存为 UTF-8 或 GBK "
                       "编码的 CSV 文件再读取。")
            .arg(SpreadsheetPreview::encodingName(encoding)));
}
