// A server that restarts or goes away while the program runs: the next action connects again by
// itself, nothing is half-written, and a change whose commit may or may not have arrived is never
// sent twice. The suite stops and starts a throwaway cluster of its own, which CTest starts before
// it and removes after it (KARVEL_RECONNECT_CLUSTER names its folder).
#include "testsupport.h"
#include "tooling.h"
#include "core/appsettings.h"
#include "core/passwords.h"
#include "core/schema.h"
#include "core/session.h"
#include "equipment/equipmentregistration.h"
#include "stock/stockinsave.h"
#include "stock/stockfixture.h"
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestReconnect : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void restartedServerIsReachedAgainByTheNextRead();
    void saveWhileServerIsDownWritesNothingAndTheNextSaveWorks();
    void brokenTransactionLeavesNothing();
    void brokenCommitIsReportedAndNeverSentAgain();

private:
    bool cluster(const QString &action);
    // Ends db's server connection from the outside, as a server restart does.
    void cutConnection(Database &db);
    int count(const QString &table);

    QString m_clusterFolder;
    QTemporaryDir m_home;
    QString m_address;  // of the suite's own cluster
    DatabaseConfig m_store;
    std::unique_ptr<Database> m_db;
};

bool TestReconnect::cluster(const QString &action)
{
    QProcess p;
    p.start(TEST_SERVER_SCRIPT, {action, m_clusterFolder});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("test-server %s: %s", qPrintable(action), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

void TestReconnect::initTestCase()
{
    m_clusterFolder = qEnvironmentVariable("KARVEL_RECONNECT_CLUSTER");
    if (m_clusterFolder.isEmpty())
        SKIP_SHOWN("no cluster of its own (run through ctest, which starts it)");
    QFile port(m_clusterFolder + "/port");
    QVERIFY2(port.open(QIODevice::ReadOnly), qPrintable("the cluster was not started in " + m_clusterFolder));
    m_address = "127.0.0.1:" + QString::fromLatin1(port.readAll().trimmed());
    Passwords::useMinimumCostForTests();
    AppSettings::setCurrent(m_home.path());
    StockFixture::logIn();
}

void TestReconnect::init()
{
    m_store = TestEngine::newServerDatabase(m_address);
    ServerDatabase::create(m_store, "8530");
    m_db = std::make_unique<Database>();
    m_db->open(m_store);
    StockFixture::addReferenceRows(*m_db);
}

void TestReconnect::cleanup()
{
    m_db.reset();
}

void TestReconnect::cutConnection(Database &db)
{
    const int pid = db.scalar("select pg_backend_pid()").toInt();
    Database admin;
    admin.open(TestEngine::serverConfig("postgres", m_address));
    admin.exec("select pg_terminate_backend(:pid)", {{"pid", pid}});
    QTRY_VERIFY(!admin.hasRow("select 1 from pg_stat_activity where pid = :pid", {{"pid", pid}}));
}

int TestReconnect::count(const QString &table)
{
    Database look;
    look.open(m_store);
    return look.scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt();
}

void TestReconnect::restartedServerIsReachedAgainByTheNextRead()
{
    QCOMPARE(m_db->scalar("select count(*) from gysb").toInt(), 1);
    QVERIFY(cluster("halt"));
    QVERIFY(cluster("resume"));
    // The first action after the restart does not see the restart at all.
    QCOMPARE(m_db->scalar("select count(*) from gysb").toInt(), 1);
    QVERIFY(!m_db->connectionLost());
}

void TestReconnect::saveWhileServerIsDownWritesNothingAndTheNextSaveWorks()
{
    QVERIFY(cluster("halt"));
    // The number cannot be taken: the program's own message, nothing thrown past the save.
    const SaveResult down = StockFixture::stockIn(*m_db, {{"A", 5, 2}});
    QCOMPARE(down.kind, SaveResult::Failed);
    const QString systemError = "系统错误，请检查网络及服务器 。";  // the blank before the full stop is the program's
    QCOMPARE(down.message, systemError);
    const EquipmentRegistration::Result equipment = EquipmentRegistration(*m_db).saveNew(EquipmentItem{}, RowSet{});
    QVERIFY(!equipment.saved);
    QVERIFY2(equipment.message.startsWith(systemError + "\n"), qPrintable(equipment.message));
    // Reads say the server cannot be reached, as a DbError for the general error box.
    QVERIFY_THROWS_EXCEPTION(DbError, m_db->scalar("select count(*) from gysb"));
    QVERIFY(cluster("resume"));

    const SaveResult up = StockFixture::stockIn(*m_db, {{"A", 5, 2}});
    QVERIFY2(up.saved(), qPrintable(up.message + up.detail));
    QCOMPARE(count("bgyprkmx"), 1);
    QCOMPARE(count("bgyprkzb"), 1);
    QCOMPARE(StockFixture::ledgerMismatch(*m_db), QString());
}

void TestReconnect::brokenTransactionLeavesNothing()
{
    {
        Transaction tx(*m_db);
        m_db->exec("insert into gysb (gysbh, gysmc) values ('G2', '新供应商')");
        cutConnection(*m_db);
        QVERIFY_THROWS_EXCEPTION(ConnectionLost, m_db->exec("insert into gysb (gysbh, gysmc) values ('G3', '另一个')"));
    }
    // The server rolled the transaction back; the next action connects again.
    QCOMPARE(m_db->scalar("select count(*) from gysb").toInt(), 1);
}

void TestReconnect::brokenCommitIsReportedAndNeverSentAgain()
{
    {
        Transaction tx(*m_db);
        m_db->exec("insert into gysb (gysbh, gysmc) values ('G2', '新供应商')");
        cutConnection(*m_db);
        QVERIFY_THROWS_EXCEPTION(CommitUnknown, tx.commit());
    }
    QCOMPARE(count("gysb"), 1);

    // A lone change whose connection is found broken is not sent again by itself either.
    cutConnection(*m_db);
    QVERIFY_THROWS_EXCEPTION(CommitUnknown, m_db->change("update gysb set gysmc = '改名' where gysbh = 'G1'"));
    QCOMPARE(count("gysb"), 1);
    // The change after it finds the connection broken before sending anything: it connects again
    // and goes through, with no needless warning.
    QCOMPARE(m_db->change("update gysb set gysmc = '改名' where gysbh = 'G1'"), 1);
    QCOMPARE(m_db->scalar("select gysmc from gysb where gysbh = 'G1'").toString(), QString("改名"));

    // After a restart the driver cannot know until it sends: a change then is reported, the
    // next one goes through.
    QVERIFY(cluster("halt"));
    QVERIFY(cluster("resume"));
    QVERIFY_THROWS_EXCEPTION(CommitUnknown, m_db->change("update gysb set gysmc = '再改' where gysbh = 'G1'"));
    QCOMPARE(m_db->change("update gysb set gysmc = '再改' where gysbh = 'G1'"), 1);
}

QTEST_MAIN(TestReconnect)
#include "test_reconnect.moc"
