// A server that restarts or goes away while the program runs: the next action connects again by
// itself, nothing is half-written, and a change whose commit may or may not have arrived is never
// sent twice. The suite runs its own throwaway cluster, so it can stop and start it.
#include "testsupport.h"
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
    void cleanupTestCase();
    void init();
    void cleanup();
    void restartedServerIsReachedAgainByTheNextRead();
    void saveWhileServerIsDownWritesNothingAndTheNextSaveWorks();
    void brokenTransactionLeavesNothing();
    void brokenCommitIsReportedAndNeverSentAgain();

private:
    bool cluster(const QString &action);
    DatabaseConfig config(const QString &name) const;
    // Ends db's server connection from the outside, as a server restart does.
    void cutConnection(Database &db);
    int count(const QString &table);

    QTemporaryDir m_cluster;
    int m_port = 0;
    DatabaseConfig m_store;
    std::unique_ptr<Database> m_db;
};

bool TestReconnect::cluster(const QString &action)
{
    QProcess p;
    p.start(TEST_SERVER_SCRIPT, {action, m_cluster.path() + "/pg"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("test-server %s: %s", qPrintable(action), p.readAllStandardError().constData());
        return false;
    }
    if (action == "start")
        m_port = p.readAllStandardOutput().trimmed().toInt();
    return true;
}

DatabaseConfig TestReconnect::config(const QString &name) const
{
    DatabaseConfig c;
    c.kind = "postgresql";
    c.host = "127.0.0.1";
    c.port = m_port;
    c.user = "postgres";
    c.name = name;
    return c;
}

void TestReconnect::initTestCase()
{
    // The server runs as its own user, who must reach the cluster's folder inside this one.
    QFile::setPermissions(m_cluster.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    if (!cluster("start"))
        QSKIP("no PostgreSQL server to start here");
    Passwords::useMinimumCostForTests();
    AppSettings::setCurrent(m_cluster.path());
    StockFixture::logIn();
}

void TestReconnect::cleanupTestCase()
{
    if (m_port)
        cluster("stop");
}

void TestReconnect::init()
{
    static int serial = 0;
    m_store = config(QStringLiteral("store_%1").arg(++serial));
    Database admin;
    admin.open(config("postgres"));
    admin.exec(QStringLiteral("create database %1 lc_collate 'C' lc_ctype 'C' template template0").arg(m_store.name));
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
    admin.open(config("postgres"));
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
    QCOMPARE(down.message, SaveResult::systemErrorMessage());
    const EquipmentRegistration::Result equipment = EquipmentRegistration(*m_db).saveNew(EquipmentItem{}, RowSet{});
    QVERIFY(!equipment.saved);
    QVERIFY2(equipment.message.startsWith(SaveResult::systemErrorMessage()), qPrintable(equipment.message));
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
    QCOMPARE(m_db->scalar("select gysmc from gysb where gysbh = 'G1'").toString(), QString("文具公司"));
}

QTEST_MAIN(TestReconnect)
#include "test_reconnect.moc"
