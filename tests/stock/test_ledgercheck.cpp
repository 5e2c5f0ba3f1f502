// karvel --check-ledger: the stored stock against the documents, as the command prints it, and
// files that cannot be checked reported without being touched.
#include "testsupport.h"
#include "stockfixture.h"
#include "app/startup.h"
#include "core/appsettings.h"
#include "core/schema.h"
#include "core/startupchecks.h"
#include <QDir>
#include <QFile>
#include <QCryptographicHash>
#include <QScopeGuard>
#include <QSettings>
#include <QtTest>
#include <functional>

namespace {
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Prepares a home (which need not exist yet) before the check runs.
using Prepare = std::function<void(const QString &home)>;

void writeData(const QString &home, const QByteArray &bytes)
{
    QDir().mkpath(home + "/data");
    QFile f(dataFileIn(home));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the data file");
    f.write(bytes);
}

}

Q_DECLARE_METATYPE(Prepare)

class TestLedgerCheck : public QObject {
    Q_OBJECT
private slots:
    void reportsEveryDifference_data();
    void reportsEveryDifference();
    void unusableFileIsReportedAndLeftAlone_data();
    void unusableFileIsReportedAndLeftAlone();
    void aLogLeftByACrashIsNotWrittenBack();
    void aStoreInAFolderMadeReadOnlyIsReadAsItLies();
    void unusableServerStoreIsReportedAndLeftAlone_data();
    void unusableServerStoreIsReportedAndLeftAlone();
};

void TestLedgerCheck::reportsEveryDifference_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");

    // Before each row: A 10 in and 3 out (stock 7), B 5 in (stock 5); C has no documents.
    QTest::newRow("agreeing") << QStringList() << 0 << "库存一致：共 2 个物料。\n";
    QTest::newRow("one row changed by hand")
        << QStringList{"update bgypkcb set kcsl = 99.5 where bgypbh = 'A'"} << 1 << "A\t99.5\t7\n库存不一致：1 个物料。\n";
    QTest::newRow("missing stock row of an item with lines")
        << QStringList{"delete from bgypkcb where bgypbh = 'B'"} << 1 << "B\t0\t5\n库存不一致：1 个物料。\n";
    QTest::newRow("two differences, in item order")
        << QStringList{"delete from bgypkcb where bgypbh = 'B'", "update bgypkcb set kcsl = 1 where bgypbh = 'A'"}
        << 1 << "A\t1\t7\nB\t0\t5\n库存不一致：2 个物料。\n";
    const QStringList issuedOnly{"insert into bgypckzb (ckbh, cksj) values ('X1', '2024-03-16')",
                                 "insert into bgypckmx (ckbh, bgypbh, sl, lysl, thsl) values ('X1', 'C', 2.25, 2.25, 0)"};
    // Lines written by hand leave the monthly totals behind too: each item and month is named.
    QTest::newRow("item only issued, no stock row")
        << issuedOnly << 1
        << "C\t0\t-2.25\nC\t2024\t出库数量 0 → 2.25\nC\t2024-03\t出库数量 0 → 2.25\n库存不一致：1 个物料。\n月汇总不一致：2 处。\n";
    QTest::newRow("item only issued keeps its negative stock")
        << issuedOnly + QStringList{"insert into bgypkcb (bgypbh, kcsl) values ('C', -2.25)",
                                    "insert into bgypyhz (bgypbh, nf, yf, cksl) values ('C', 2024, 3, 2.25)",
                                    "insert into bgypyhz (bgypbh, nf, yf, cksl) values ('C', 2024, 0, 2.25)"}
        << 0 << "库存一致：共 3 个物料。\n";
    QTest::newRow("monthly totals changed by hand")
        << QStringList{"update bgypyhz set ckje = 4 where bgypbh = 'A'"} << 1
        << "A\t2024\t出库金额 4 → 3\nA\t2024-03\t出库金额 4 → 3\n库存一致：共 2 个物料。\n月汇总不一致：2 处。\n";
    QTest::newRow("a month's totals missing")
        << QStringList{"delete from bgypyhz where bgypbh = 'B' and yf = 3"} << 1
        << "B\t2024-03\t入库数量 0 → 5，入库金额 0 → 10\n库存一致：共 2 个物料。\n月汇总不一致：1 处。\n";
    QTest::newRow("stock row without documents")
        << QStringList{"insert into bgypkcb (bgypbh, kcsl) values ('C', 4)"} << 1 << "C\t4\t0\n库存不一致：1 个物料。\n";
    QTest::newRow("binary noise is no difference")
        << QStringList{"update bgypkcb set kcsl = 7.0000000001 where bgypbh = 'A'"} << 0 << "库存一致：共 2 个物料。\n";
    QTest::newRow("a difference in the sixth decimal counts")
        << QStringList{"update bgypkcb set kcsl = 7.000001 where bgypbh = 'A'"} << 1
        << "A\t7.000001\t7\n库存不一致：1 个物料。\n";
    QTest::newRow("a line whose document is gone is compared as nothing")
        << QStringList{"insert into bgyprkmx (rkbh, bgypbh, sl, rksl, thsl) values ('GONE', 'C', 4, 4, 0)"} << 0
        << "库存一致：共 3 个物料。\n";
}

void TestLedgerCheck::reportsEveryDifference()
{
    QFETCH(QStringList, statements);
    QFETCH(int, status);
    QFETCH(QString, out);

    TestHome home;
    Database &db = home.db();
    StockFixture::logIn();
    StockFixture::addReferenceRows(db);
    QVERIFY(StockFixture::stockIn(db, {{"A", 10, 1}, {"B", 5, 2}}).saved());
    QVERIFY(StockFixture::stockOut(db, {{"A", 3, 1}}).saved());
    QCOMPARE(StockFixture::ledgerMismatch(db), QString());
    for (const QString &s : statements)
        db.exec(s);
    const QStringList before = StockFixture::contents(db);

    const Startup::CommandResult result = Startup::checkLedger(home.path());
    QCOMPARE(result.out, out);
    QCOMPARE(result.err, QString());
    QCOMPARE(result.status, status);
    QCOMPARE(StockFixture::contents(db), before);  // a check never repairs
}

void TestLedgerCheck::unusableFileIsReportedAndLeftAlone_data()
{
    QTest::addColumn<Prepare>("prepare");
    QTest::addColumn<QString>("reason");

    QTest::newRow("no home") << Prepare([](const QString &) {}) << "数据文件不存在";
    QTest::newRow("no data file") << Prepare([](const QString &home) { QDir().mkpath(home); }) << "数据文件不存在";
    QTest::newRow("empty file") << Prepare([](const QString &home) { writeData(home, {}); }) << "数据文件是空的";
    QTest::newRow("not a database")
        << Prepare([](const QString &home) { writeData(home, QByteArray("库存 not a database at all ").repeated(40)); })
        << "这不是本软件的数据文件";
    QTest::newRow("another program's database") << Prepare([](const QString &home) {
        QDir().mkpath(home + "/data");
        Database db;
        DatabaseConfig config;
        config.file = dataFileIn(home);
        db.open(config);
        db.exec("create table t (a integer)");
    }) << "缺少表 sysset";
    QTest::newRow("no sysset row") << dataFileWith({"delete from sysset"}) << "sysset 中没有记录";
    QTest::newRow("program too old")
        << dataFileWith({QString("update sysset set bbh = %1").arg(StartupChecks::programVersion + 1)}) << "软件版本太低";
    QTest::newRow("schema too new")
        << dataFileWith({QString("update sysset set dbver = %1").arg(Schema::currentVersion + 1)}) << "更新版本的软件";
    QTest::newRow("unknown database kind") << Prepare([](const QString &home) {
        QDir().mkpath(home);
        QFile ini(home + "/karvel.ini");
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[database]\nkind=SQLite\n");
    }) << "database/kind";
    QTest::newRow("older schema is not upgraded")
        << dataFileWith({QString("update sysset set dbver = %1").arg(Schema::currentVersion - 1)}) << "请先启动本软件升级数据文件";
}

void TestLedgerCheck::unusableFileIsReportedAndLeftAlone()
{
    QFETCH(Prepare, prepare);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString home = dir.path() + "/home";
    prepare(home);
    const bool existed = QFileInfo::exists(home);
    const QStringList filesBefore = QDir(home + "/data").entryList(QDir::Files);
    const QByteArray bytesBefore = bytesOf(dataFileIn(home));

    const Startup::CommandResult result = Startup::checkLedger(home);
    QCOMPARE(result.status, 3);
    QCOMPARE(result.out, QString());
    QVERIFY2(result.err.startsWith("数据库连接错误！\n"), qPrintable(result.err));
    QVERIFY2(result.err.contains(reason), qPrintable(result.err));

    QCOMPARE(QFileInfo::exists(home), existed);
    QCOMPARE(QDir(home + "/data").entryList(QDir::Files), filesBefore);
    QCOMPARE(bytesOf(dataFileIn(home)), bytesBefore);
}

// A program that died left committed documents in the write-ahead log: the check reads them but
// writes nothing back into the data file.
void TestLedgerCheck::aLogLeftByACrashIsNotWrittenBack()
{
    if (TestEngine::server())
        QSKIP("a write-ahead log left by a crash belongs to the data file; the server keeps its own");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString running = dir.path() + "/running", crashed = dir.path() + "/crashed";
    dataFileWith({})(running);
    QDir().mkpath(crashed + "/data");
    {
        Database db;
        DatabaseConfig config;
        config.file = dataFileIn(running);
        db.open(config);
        db.useWriteAheadLog();
        db.exec("pragma wal_autocheckpoint = 0");
        db.exec("insert into bgypkcb (bgypbh, kcsl) values ('A', 2)");
        // What a crash leaves: the three files as they stand while the program still runs.
        for (const QString &suffix : {"", "-wal", "-shm"})
            QVERIFY(QFile::copy(dataFileIn(running) + suffix, dataFileIn(crashed) + suffix));
    }
    // The data file and its log stay as they were (the "-shm" index is scratch space every reader marks).
    QStringList before;
    for (const QString &suffix : {"", "-wal"})
        before << QString::fromLatin1(QCryptographicHash::hash(bytesOf(dataFileIn(crashed) + suffix), QCryptographicHash::Sha256).toHex());

    const Startup::CommandResult result = Startup::checkLedger(crashed);
    QCOMPARE(result.status, 1);  // it saw the logged row: a stock row without documents
    QCOMPARE(result.out, QString("A\t2\t0\n库存不一致：1 个物料。\n"));
    QStringList after;
    for (const QString &suffix : {"", "-wal"})
        after << QString::fromLatin1(QCryptographicHash::hash(bytesOf(dataFileIn(crashed) + suffix), QCryptographicHash::Sha256).toHex());
    QCOMPARE(after, before);
}

// The data folder made read-only by its owner (0500) and the file in WAL mode, as the program leaves
// it: SQLite could not make the index it reads such a file through, so the file is read as it lies,
// and nothing is written beside it (not even by the superuser, who could).
void TestLedgerCheck::aStoreInAFolderMadeReadOnlyIsReadAsItLies()
{
    if (TestEngine::server())
        QSKIP("a data file's folder; the server keeps its own");
    QTemporaryDir dir;
    const QString home = dir.path() + "/home";
    dataFileWith({})(home);
    {
        Database db;
        DatabaseConfig config;
        config.file = dataFileIn(home);
        db.open(config);
        db.useWriteAheadLog();
        db.exec("insert into bgypkcb (bgypbh, kcsl) values ('A', 2)");
    }
    const QString folder = home + "/data";
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({"karv.db", "karv.db-writers"}));  // no log
    const QByteArray before = bytesOf(dataFileIn(home));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const auto writable = qScopeGuard([&] {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });

    const Startup::CommandResult result = Startup::checkLedger(home);
    QCOMPARE(result.err, QString());
    QCOMPARE(result.out, QString("A\t2\t0\n库存不一致：1 个物料。\n"));
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({"karv.db", "karv.db-writers"}));  // no log
    QCOMPARE(bytesOf(dataFileIn(home)), before);
}

// The server's counterpart of an unusable file: a home whose karvel.ini names a database that is
// missing, empty or of an older schema is reported, and the check creates or upgrades nothing.
void TestLedgerCheck::unusableServerStoreIsReportedAndLeftAlone_data()
{
    QTest::addColumn<QStringList>("statements");  // run on the new database first; "drop" removes it
    QTest::addColumn<QString>("reason");
    QTest::newRow("no such database") << QStringList{"drop"} << "";
    QTest::newRow("another program's database") << QStringList{"create table t (a integer)"} << "缺少表 sysset";
    QTest::newRow("older schema is not upgraded")
        << QStringList{"karvel", QString("update sysset set dbver = %1").arg(Schema::currentVersion - 1)}
        << "请先启动本软件升级数据文件";
}

void TestLedgerCheck::unusableServerStoreIsReportedAndLeftAlone()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, reason);
    if (!TestEngine::server())
        QSKIP("a server store: the server half runs it");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const DatabaseConfig config = TestEngine::newServerDatabase();
    const auto cleanUp = qScopeGuard([&] { TestEngine::dropServerDatabase(config); });
    TestEngine::writeSettings(dir.path(), config);
    // What the check could change: the tables there are and the schema version the store says it has.
    const auto state = [&] {
        Database db;
        db.open(config);
        QStringList names = db.handle().tables();
        names.sort();
        const QString version = db.hasTable("sysset") ? db.scalar("select dbver from sysset").toString() : QString();
        return names.join(',') + '|' + version;
    };
    QString before;
    if (statements.value(0) == "drop") {
        TestEngine::dropServerDatabase(config);
    } else {
        if (statements.value(0) == "karvel") {
            ServerDatabase::create(config, QStringLiteral("8530"));
            statements.removeFirst();
        }
        Database db;
        db.open(config);
        for (const QString &s : statements)
            db.exec(s);
        db.close();
        before = state();
    }

    const Startup::CommandResult result = Startup::checkLedger(dir.path());
    QCOMPARE(result.status, 3);
    QCOMPARE(result.out, QString());
    QVERIFY2(result.err.startsWith("数据库连接错误！\n"), qPrintable(result.err));
    QVERIFY2(result.err.contains(reason), qPrintable(result.err));
    if (before.isEmpty()) {
        Database db;
        QVERIFY_THROWS_EXCEPTION(DbError, db.open(config));  // not created by the check
    } else {
        QCOMPARE(state(), before);
    }
}

QTEST_MAIN(TestLedgerCheck)
#include "test_ledgercheck.moc"
