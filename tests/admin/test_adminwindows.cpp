#include <QtTest>
class TestAdminWindows : public QObject { Q_OBJECT };
QTEST_MAIN(TestAdminWindows)
#include "test_adminwindows.moc"
