// Reads a spreadsheet on a thread of its own, so a window stays responsive and can cancel it.
#pragma once
#include "spreadsheetreader.h"
#include <QObject>
#include <memory>

class QThread;

class WorksheetLoader : public QObject {
    Q_OBJECT
public:
    explicit WorksheetLoader(QObject *parent = nullptr);
    // Cancels a reading still running and waits for its thread.
    ~WorksheetLoader() override;

    // Starts reading the file; a reading still running is cancelled first (its result is never
    // reported). finished() follows, also for a refused or cancelled reading.
    void start(const QString &path, TextEncoding encoding = TextEncoding::Automatic);
    void cancel();
    bool running() const { return m_thread != nullptr; }

    // After finished(): the sheet read, or why not (the refusal's message, empty when cancelled).
    const std::optional<Worksheet> &sheet() const { return m_sheet; }
    const QString &refusal() const { return m_refusal; }
    bool cancelled() const { return m_cancelled; }

signals:
    void progressed(int permille);
    void finished();

private:
    struct Reading;
    void stop();
    void done();

    QThread *m_thread = nullptr;
    std::shared_ptr<Reading> m_reading;
    std::optional<Worksheet> m_sheet;
    QString m_refusal;
    bool m_cancelled = false;
};
