#include "worksheetloader.h"
#include "spreadsheetformats.h"
#include <QThread>

// What the reading thread and the loader share; the thread owns a reference, so it never
// outlives what it writes to.
struct WorksheetLoader::Reading {
    QString path;
    ReadControl control;
    std::atomic_bool cancelled = false;
    std::optional<Worksheet> sheet;
    QString refusal;
};

WorksheetLoader::WorksheetLoader(QObject *parent) : QObject(parent) {}

WorksheetLoader::~WorksheetLoader()
{
    stop();
}

void WorksheetLoader::start(const QString &path, TextEncoding encoding)
{
    stop();
    m_sheet.reset();
    m_refusal.clear();
    m_cancelled = false;

    auto reading = std::make_shared<Reading>();
    reading->path = path;
    reading->control.encoding = encoding;
    reading->control.cancelled = &reading->cancelled;
    reading->control.progress = [this](int permille) {
        // Runs on the reading thread (which the loader outlives): the value travels to the
        // loader's thread as an event.
        QMetaObject::invokeMethod(this, [this, permille] { emit progressed(permille); }, Qt::QueuedConnection);
    };
    m_reading = reading;
    m_thread = QThread::create([reading] {
        try {
            reading->sheet = Worksheet::read(reading->path, reading->control);
        } catch (const SpreadsheetError &e) {
            reading->refusal = e.message();
        } catch (const ReadingCancelled &) {
        } catch (const std::exception &) {
            // Out of memory, or a fault of the reader's own: the file is not read, the program goes on.
            reading->refusal = SpreadsheetFormats::damaged(reading->path).message();
        }
    });
    connect(m_thread, &QThread::finished, this, &WorksheetLoader::done);
    m_thread->start();
}

void WorksheetLoader::cancel()
{
    if (m_reading)
        m_reading->cancelled = true;
}

// Ends a reading whose result nobody wants any more: its thread is told and waited for.
void WorksheetLoader::stop()
{
    if (!m_thread)
        return;
    m_reading->cancelled = true;
    disconnect(m_thread, nullptr, this, nullptr);
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_reading.reset();
}

void WorksheetLoader::done()
{
    m_thread->deleteLater();
    m_thread = nullptr;
    const auto reading = std::move(m_reading);
    m_sheet = std::move(reading->sheet);
    m_refusal = reading->refusal;
    m_cancelled = !m_sheet && m_refusal.isEmpty();
    emit finished();
}
