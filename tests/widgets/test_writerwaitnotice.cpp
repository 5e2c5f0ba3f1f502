// A save that waits for another workstation's says so instead of freezing, and the notice goes
// once its turn has come.
#include "testsupport.h"
#include "core/writerqueue.h"
#include "widgets/writerwaitnotice.h"
#include <QElapsedTimer>
#include <QLabel>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <atomic>

class TestWriterWaitNotice : public QObject {
    Q_OBJECT
private slots:
    void shownWhileASaveWaits();
};

void TestWriterWaitNotice::shownWhileASaveWaits()
{
    TestHome home;
    WriterWaitNotice::install();
    const auto uninstall = qScopeGuard([] { WriterQueue::setNotice({}); });
    QWidget window;
    window.show();
    window.activateWindow();

    // Another workstation's save, held until the notice has been seen.
    std::atomic<bool> held = false, release = false;
    QThread *other = QThread::create([&] {
        Database db;
        db.open(home.config());
        Transaction tx(db);
        held = true;
        while (!release)
            QThread::msleep(1);
        tx.commit();
    });
    const auto join = qScopeGuard([&] {
        release = true;
        other->wait();
        delete other;
    });
    other->start();
    QTRY_VERIFY(held);

    // The notice repaints through the event loop while the save waits: what it shows is read there.
    // A notice that never comes lets the other save go after a while, and the check below fails.
    QString seen;
    QTimer look;
    QElapsedTimer waiting;
    waiting.start();
    connect(&look, &QTimer::timeout, [&] {
        if (QWidget *notice = WriterWaitNotice::shown(); notice && notice->isVisible()) {
            seen = notice->findChild<QLabel *>()->text();
            release = true;
        }
        if (waiting.elapsed() > 10000)
            release = true;
    });
    look.start(10);
    Transaction tx(home.db());  // waits here for the other save
    look.stop();
    tx.commit();
    QCOMPARE(seen, QString("正在等待其他工作站完成保存……"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!WriterWaitNotice::shown());
}

QTEST_MAIN(TestWriterWaitNotice)
#include "test_writerwaitnotice.moc"
