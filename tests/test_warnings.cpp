// The test support turns Qt warnings into failures: CTest runs each function of this program on its
// own and expects the first two to fail.
#include "testsupport.h"
#include <QThread>
#include <QtTest>

class TestWarnings : public QObject {
    Q_OBJECT
private slots:
    void warningInATestFunction() { qWarning("a warning of the code under test"); }
    void criticalInATestFunction() { qCritical("a critical message of the code under test"); }
    void warningFromAnotherThread()
    {
        QThread *t = QThread::create([] { qWarning("a warning from a worker thread"); });
        t->start();
        QVERIFY(t->wait(10000));
        delete t;
    }
    void expectedWarningIsAllowed()
    {
        QTest::ignoreMessage(QtWarningMsg, "a warning the test expects");
        qWarning("a warning the test expects");
    }
};

QTEST_GUILESS_MAIN(TestWarnings)
#include "test_warnings.moc"
