// Eight workstations on one store at once: stock-ins, stock-outs, returns, new equipment, deleted
// documents and lines, ledger rebuilds and posted stock-takes in parallel, each on its own
// connection. No engine error may reach anyone, and afterwards every number and code handed out
// is there once (unless deleted), every document is whole and the stored stock is what the
// documents add up to.
#include "testsupport.h"
#include "app/startup.h"
#include "concurrencyload.h"
#include <QtTest>

namespace {
// Long enough for every action to happen many times on two cores, short enough for a suite.
constexpr int RunMilliseconds = 3000;
constexpr int Connections = 8;

// The store every case starts from: the reference rows, an opening stock-in of every item and one
// registered item, all made by the program's own saves.
struct Store {
    QString openingStockIn, firstEquipment;
};

Store prepare(Database &db)
{
    ConcurrencyLoad::logIn();
    ConcurrencyLoad::addReferenceRows(db);
    QList<DocumentLine> lines;
    for (int i = 0; i < ConcurrencyLoad::ItemCount; ++i)
        lines.append({ConcurrencyLoad::itemCode(i), 1000, 2});
    const SaveResult opening = StockInSave(db).save({ConcurrencyLoad::FirstDay, ConcurrencyLoad::Supplier, {}, {}, lines});
    if (!opening.saved())
        qFatal("opening stock-in: %s", qPrintable(opening.message + opening.detail));
    EquipmentItem item;
    item.name = QStringLiteral("电脑");
    item.purchaseDate = ConcurrencyLoad::FirstDay;
    const EquipmentRegistration::Result equipment = EquipmentRegistration(db).saveNew(item, {});
    if (!equipment.saved)
        qFatal("first equipment item: %s", qPrintable(equipment.message));
    return {opening.number, equipment.code};
}
}

class TestConcurrency : public QObject {
    Q_OBJECT
private slots:
    void parallelWorkKeepsTheStoreWhole();
    void checkFindsWhatIsWrong_data();
    void checkFindsWhatIsWrong();
};

void TestConcurrency::parallelWorkKeepsTheStoreWhole()
{
    TestHome home;
    prepare(home.db());
    const ConcurrencyLoad::Baseline before = ConcurrencyLoad::baselineOf(home.db());

    const ConcurrencyLoad::Run run = ConcurrencyLoad::run(home.config(), Connections, RunMilliseconds, 20240201);

    // Lock waits stay inside the engine (SQLite's busy timeout, the server's row locks): an error
    // here is one a user would have seen.
    QVERIFY2(run.errors().isEmpty(), qPrintable(run.errors().mid(0, 20).join('\n')));
    // Every connection did each action at least once, and the saves went through.
    for (const ConcurrencyLoad::WorkerLog &log : run.logs) {
        int attempted = 0;
        for (int action = 0; action < ConcurrencyLoad::ActionCount; ++action)
            attempted += log.attempted(action);
        QVERIFY(attempted >= ConcurrencyLoad::ActionCount);
    }
    for (int action = ConcurrencyLoad::SaveStockIn; action <= ConcurrencyLoad::SaveEquipment; ++action)
        QVERIFY2(run.total(action) > 0, ConcurrencyLoad::actionName(action));
    // Stock-takes were posted while the others saved (each item starts with far more than a
    // posting near its book quantity could take).
    QVERIFY(run.total(ConcurrencyLoad::PostStockTake) > 0);

    const QStringList problems = ConcurrencyLoad::check(home.db(), before, run);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.mid(0, 20).join('\n')));
    // The ledger check the operators run says the same.
    const Startup::CommandResult ledger = Startup::checkLedger(home.path());
    QVERIFY2(ledger.status == Startup::LedgerAgrees, qPrintable(ledger.out + ledger.err));
}

// The checker itself: each kind of damage to a store is reported, so a clean result above means
// the store was whole and not that nothing was looked at.
void TestConcurrency::checkFindsWhatIsWrong_data()
{
    QTest::addColumn<QString>("damage");      // a statement; :opening and :equipment name the prepared rows
    QTest::addColumn<QString>("claim");       // a worker says it deleted the opening stock-in, or was handed its number twice
    QTest::addColumn<QString>("reported");

    QTest::newRow("header gone") << "delete from bgyprkzb where rkbh = :opening" << "" << "is not whole";
    QTest::newRow("document gone") << "delete from bgyprkzb where rkbh = :opening" << "" << "expected 1, stored 0";
    QTest::newRow("number never handed out")
        << "insert into bgyprkzb (rkbh, gysbh) values ('I20240201999', 'CCG1')" << "" << "expected 0, stored 1";
    QTest::newRow("stock-out line without header")
        << "insert into bgypckmx (ckbh, bgypbh, sl, dj, je, lysl, thsl) values ('C20240201999', 'CC00', 0, 0, 0, 0, 0)"
        << "" << "C20240201999 is not whole";
    QTest::newRow("stock-out without lines")
        << "insert into bgypckzb (ckbh, sybmbh) values ('C20240201999', 'CCD1')" << "" << "C20240201999 has no lines";
    QTest::newRow("return of no stock-out")
        << "insert into ckthzb (thdbh, ckbh) values ('O20240201999', 'C20240201999')" << "" << "never handed out";
    QTest::newRow("stock-take never handed out")
        << "insert into pdzb (pdbh, zt) values ('P20240201999', '0')" << "" << "stock-take P20240201999: expected 0, stored 1";
    QTest::newRow("stock-take line without header")
        << "insert into pdmx (pdbh, bgypbh, zmsl, spsl) values ('P20240201999', 'CC00', 0, 1)" << "" << "P20240201999 is not whole";
    QTest::newRow("adjustment of no posted stock-take")
        << "insert into pdtz (pdbh, bgypbh, sl, dj, je) values ('P20240201999', 'CC00', 1, 1, 1)" << "" << "P20240201999 is not whole";
    QTest::newRow("stock differs") << "update bgypkcb set kcsl = kcsl + 1 where bgypbh = 'CC03'" << "" << "stock of CC03";
    QTest::newRow("equipment gone") << "delete from zcb where zcbh = :equipment" << "" << "expected 1, stored 0";
    QTest::newRow("equipment without remark") << "delete from zksmb where zcbh = :equipment" << "" << "without its remark";
    QTest::newRow("deleted but still there") << "" << "deleted" << "expected 0, stored 1";
    QTest::newRow("number handed out twice") << "" << "twice" << "number I20240201000 handed out 2 times";
}

void TestConcurrency::checkFindsWhatIsWrong()
{
    QFETCH(QString, damage);
    QFETCH(QString, claim);
    QFETCH(QString, reported);
    TestHome home;
    // The prepared rows count as a worker's saves, so the checks of what a run handed out see them.
    const ConcurrencyLoad::Baseline before = ConcurrencyLoad::baselineOf(home.db());
    const Store store = prepare(home.db());
    ConcurrencyLoad::Run run;
    run.logs.resize(1);
    run.logs[0].stockIns << store.openingStockIn;
    run.logs[0].equipment << store.firstEquipment;
    QVERIFY(ConcurrencyLoad::check(home.db(), before, run).isEmpty());

    if (!damage.isEmpty()) {
        QVariantMap binds;
        if (damage.contains(":opening"))
            binds.insert("opening", store.openingStockIn);
        if (damage.contains(":equipment"))
            binds.insert("equipment", store.firstEquipment);
        home.db().exec(damage, binds);
    }
    if (claim == "deleted")
        run.logs[0].deletedStockIns << store.openingStockIn;
    if (claim == "twice")
        run.logs[0].stockIns << store.openingStockIn;
    const QStringList problems = ConcurrencyLoad::check(home.db(), before, run);
    QVERIFY2(!problems.filter(reported).isEmpty(), qPrintable(problems.join('\n')));
}

QTEST_GUILESS_MAIN(TestConcurrency)
#include "test_concurrency.moc"
