// The preview before an import from a spreadsheet: the file read on a worker thread (progress and
// "取消" shown, the window alive), then its first rows as the import will read them, with the
// text encoding of a .csv file to check and change, until the user accepts or cancels.
#pragma once
#include "spreadsheet/spreadsheetreader.h"
#include <QDialog>
#include <QStringList>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class WorksheetLoader;

namespace SpreadsheetPreview {
struct Request {
    QString path;
    QStringList columns;  // titles of the columns the import reads, from column 1 on
    QString acceptText;   // the button that goes on with the import ("导入")
};

// What the preview shows of a sheet read.
struct Shown {
    QList<QStringList> rows;  // the first rows, the columns asked for, as the import reads them
    int rowCount = 0;         // rows the file holds
    std::optional<TextFileReading> textFile;
};
constexpr int Rows = 20;
Shown of(const Worksheet &sheet, int columns);

// Answers the preview instead of showing it (tests); an empty responder restores the dialog.
enum class Answer { Accept, Cancel, ReadAsUtf8, ReadAsGbk };
using Responder = std::function<Answer(const Shown &)>;
void setResponder(Responder responder);

// Reads the file and shows the preview; the sheet when the user accepts it, nothing when the
// reading or the preview is cancelled or the file is refused (the refusal shown as a message).
std::optional<Worksheet> open(QWidget *parent, const Request &request);
}

class SpreadsheetPreviewDialog : public QDialog {
    Q_OBJECT
public:
    SpreadsheetPreviewDialog(const SpreadsheetPreview::Request &request, QWidget *parent = nullptr);
    ~SpreadsheetPreviewDialog() override;

    // After the dialog closed: the sheet when accepted; the refusal when the file could not be read.
    std::optional<Worksheet> takeSheet() { return std::move(m_sheet); }
    const QString &refusal() const { return m_refusal; }
    bool reading() const;

private:
    void read(TextEncoding encoding);
    void showSheet();
    void readingDone();

    SpreadsheetPreview::Request m_request;
    WorksheetLoader *m_loader;
    std::optional<Worksheet> m_sheet;
    QString m_refusal;
    bool m_encodingChosen = false;
    QLabel *m_encodingLabel, *m_encodingNote, *m_warning, *m_summary, *m_readingLabel;
    QComboBox *m_encodingBox;
    QTableWidget *m_table;
    QProgressBar *m_progress;
    QPushButton *m_acceptButton, *m_cancelButton;
};
