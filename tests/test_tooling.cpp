// The test support's rule for tools the tests need, proved on a tool that no machine has.
#include "testsupport.h"
#include "tooling.h"

class TestTooling : public QObject {
    Q_OBJECT
private slots:
    void needsAMissingTool()
    {
        REQUIRE_TOOL("karvel-no-such-tool");
        QFAIL("ran without its tool");
    }
    void needsNothing() { QVERIFY(true); }
};

QTEST_GUILESS_MAIN(TestTooling)
#include "test_tooling.moc"
