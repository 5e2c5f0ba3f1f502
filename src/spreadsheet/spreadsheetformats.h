// The readers behind Worksheet::read, one per file format, the bounds they share and their messages.
#pragma once
#include "spreadsheetreader.h"
#include <QByteArray>

class QIODevice;

namespace SpreadsheetFormats {
// Messages naming the file, so the user knows which of several files to look at.
SpreadsheetError damaged(const QString &path);
SpreadsheetError passwordProtected(const QString &path);
SpreadsheetError notASpreadsheet(const QString &path);
SpreadsheetError noWorksheet(const QString &path);
SpreadsheetError tooManyCells(const QString &path);
SpreadsheetError tooMuchText(const QString &path);
SpreadsheetError tooLarge(const QString &path);          // the file itself
SpreadsheetError unpacksTooLarge(const QString &path);   // an archive's parts
SpreadsheetError sheetTooLarge(const QString &path);     // the .xls reader's memory
SpreadsheetError unclosedQuote(const QString &path, int row);

// Where every reader puts what it reads. It counts each cell and shared string as it is read
// (stored or not: an empty styled cell of an archive costs time like any other) and the
// characters of text held, refusing the file at either bound, and it reports progress and
// stops the reading when the user cancels.
class CellSink {
public:
    CellSink(const QString &path, const ReadControl &control) : m_path(path), m_control(control) {}

    const QString &path() const { return m_path; }
    const ReadControl &control() const { return m_control; }

    // One cell or shared string read.
    void count()
    {
        if (++m_counted > Worksheet::MaxCells)
            throw tooManyCells(m_path);
    }
    // Characters of text about to be held; throws when they would pass the bound.
    void holdText(qsizetype characters)
    {
        m_textCharacters += characters;
        checkText(0);
    }
    // Whether a text still growing may take `more` characters beyond what is held.
    void checkText(qsizetype more) const
    {
        if (m_textCharacters + more > Worksheet::MaxTextCharacters)
            throw tooMuchText(m_path);
    }
    // A cell with a value, counted before (count()) and its text held (holdText()) by the reader.
    void store(int row, int column, SpreadsheetCell cell);

    // Throws ReadingCancelled when the user has cancelled; cheap enough for every cell.
    void checkCancelled() const
    {
        if (m_control.cancelled && m_control.cancelled->load(std::memory_order_relaxed))
            throw ReadingCancelled();
    }
    // `done` of `total` (bytes, rows: whatever the reader can count); also checks cancellation.
    void progress(qint64 done, qint64 total);

    // The worksheet of the cells stored, in order; for two cells at one place the later counts.
    Worksheet finish(std::optional<TextFileReading> textFile = std::nullopt);

private:
    QString m_path;
    const ReadControl &m_control;
    qint64 m_counted = 0;
    qint64 m_textCharacters = 0;
    int m_permille = -1;
    bool m_inOrder = true;
    std::vector<Worksheet::Entry> m_cells;
};

// `size` is the device's length in bytes (for the progress and the size bound).
TextFileReading readCsv(QIODevice &device, qint64 size, CellSink &sink);
void readXls(CellSink &sink);   // FreeXL, in a reader process of its own
void readXlsx(CellSink &sink);  // zip archive of XML parts

// The output of the .xls reader process as it arrives, turned into cells of the sink. Anything
// out of its format (a process gone wrong) is damaged(); a refusal it reports is thrown as such.
class XlsReaderOutput {
public:
    explicit XlsReaderOutput(CellSink &sink);
    void feed(const QByteArray &bytes);
    // At the end of the output: throws damaged() unless it ended as it should.
    void finish();

private:
    void take(const char *record);

    CellSink &m_sink;
    QByteArray m_pending;
    quint32 m_cells = 0;
    bool m_ended = false;
};

// The reader process for .xls files: beside the program, or one folder up (the tests and
// benchmarks of a build tree sit one folder below the program).
QString xlsReaderProgram();
}
