#include "stockfixture.h"
#include "testsupport.h"
#include "stock/documentdeletion.h"
#include "stock/documentnumbers.h"
#include "stock/documentsave.h"
#include "stock/returnsave.h"
#include <QThread>
#include <QtTest>
#include <atomic>

using namespace StockFixture;

Q_DECLARE_METATYPE(DocumentKind)

class TestDocumentNumbers : public QObject {
    Q_OBJECT
private slots:
    void init() { logIn(); }
    void nextNumber_data();
    void nextNumber();
    void fullDateRefusesTheSave();
    void aDeletedDocumentsNumberIsNotHandedOutAgain_data();
    void aDeletedDocumentsNumberIsNotHandedOutAgain();
    void keyRefusalRunsTheWholeSaveAgain_data();
    void keyRefusalRunsTheWholeSaveAgain();
    void concurrentSavesGetDistinctNumbers();
    void everyKindHasItsTables();
};

void TestDocumentNumbers::nextNumber_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("existing");  // numbers already stored on the 15th
    QTest::addColumn<QStringList>("otherDay");  // numbers stored on the 16th
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("issued");    // the highest number recorded as issued on the 15th; -1: none
    QTest::addColumn<QString>("expected");
    const int in = int(DocumentKind::StockIn), out = int(DocumentKind::StockOut), ret = int(DocumentKind::Return);
    QTest::newRow("first of the date") << in << QStringList{} << QStringList{} << "" << -1 << "I20240315000";
    QTest::newRow("the next one") << in << QStringList{"I20240315000"} << QStringList{} << "" << -1 << "I20240315001";
    QTest::newRow("largest plus one, past a gap") << in << QStringList{"I20240315000", "I20240315007"} << QStringList{} << ""
                                                  << -1 << "I20240315008";
    QTest::newRow("another date starts again") << in << QStringList{} << QStringList{"I20240316004"} << "" << -1 << "I20240315000";
    QTest::newRow("code prefix") << in << QStringList{} << QStringList{} << "BJ" << -1 << "I20240315BJ000";
    QTest::newRow("sequence read whatever the prefix") << in << QStringList{"I20240315012"} << QStringList{} << "BJ"
                                                       << -1 << "I20240315BJ013";
    QTest::newRow("stock-out") << out << QStringList{"C20240315000"} << QStringList{} << "" << -1 << "C20240315001";
    QTest::newRow("return") << ret << QStringList{} << QStringList{} << "" << -1 << "O20240315000";
    QTest::newRow("a tail that is no sequence is passed over") << out << QStringList{"C2024031500X", "C20240315002"}
                                                               << QStringList{} << "" << -1 << "C20240315003";
    QTest::newRow("998 gives the last") << in << QStringList{"I20240315998"} << QStringList{} << "" << -1 << "I20240315999";
    QTest::newRow("999 used: none left") << in << QStringList{"I20240315999"} << QStringList{} << "" << -1 << "";
    QTest::newRow("past the highest issued, its document gone") << in << QStringList{"I20240315001"} << QStringList{} << ""
                                                               << 5 << "I20240315006";
    QTest::newRow("past the largest stored, above the highest issued") << out << QStringList{"C20240315007"} << QStringList{}
                                                                       << "" << 2 << "C20240315008";
    QTest::newRow("999 issued: none left") << ret << QStringList{} << QStringList{} << "" << 999 << "";
}

void TestDocumentNumbers::nextNumber()
{
    QFETCH(int, kind);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, otherDay);
    QFETCH(QString, prefix);
    QFETCH(int, issued);
    QFETCH(QString, expected);
    TestHome home;
    Database &db = home.db();
    const DocumentTable &t = DocumentNumbers::table(DocumentKind(kind));
    const auto store = [&](const QStringList &numbers, const QDate &date) {
        for (const QString &n : numbers)
            db.exec(QStringLiteral("insert into %1 (%2, %3) values (:n, :d)").arg(t.table, t.numberColumn, t.dateColumn),
                    {{"n", n}, {"d", date}});
    };
    store(existing, Day);
    store(otherDay, Day.addDays(1));
    if (issued >= 0)
        db.exec("insert into djbhb (djlx, rq, zdlsh) values (:k, :d, :s)", {{"k", QString(t.letter)}, {"d", Day}, {"s", issued}});
    Transaction tx(db);
    QCOMPARE(DocumentNumbers(db).next(DocumentKind(kind), Day, prefix), expected);
    // The number handed out is recorded as issued, for its kind and date only.
    if (!expected.isEmpty()) {
        QCOMPARE(IssuedNumbers(db).highest(t.letter, Day), DocumentNumbers::sequenceOf(expected));
        QCOMPARE(IssuedNumbers(db).highest(t.letter, Day.addDays(1)), -1);
        for (const QChar other : {'I', 'C', 'O'})
            if (other != t.letter)
                QCOMPARE(IssuedNumbers(db).highest(other, Day), -1);
    }
}

// The 1,001st document of a kind on a date is refused with a message, and nothing is written.
void TestDocumentNumbers::fullDateRefusesTheSave()
{
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    db.exec("insert into bgyprkzb (rkbh, rksj) values ('I20240315999', :d)", {{"d", Day}});
    const QStringList before = contents(db);
    const SaveResult r = stockIn(db, {{"A", 5, 2}});
    QCOMPARE(r.kind, SaveResult::Refused);
    QCOMPARE(r.message, QString("当日单据编号已满（999），请更改日期后再保存。"));
    QCOMPARE(contents(db), before);
    // Another date still takes documents.
    QVERIFY(stockIn(db, {{"A", 5, 2}}, Day.addDays(1)).saved());
}

// Deleting the newest document of a date (a return goes with its stock-out) leaves its number
// taken: the next document gets the one after, so no two vouchers carry the same number and a
// grid or return window still showing the old document never reaches a new one under its number.
void TestDocumentNumbers::aDeletedDocumentsNumberIsNotHandedOutAgain_data()
{
    QTest::addColumn<DocumentKind>("kind");
    QTest::newRow("stock-in") << DocumentKind::StockIn;
    QTest::newRow("stock-out") << DocumentKind::StockOut;
    QTest::newRow("return") << DocumentKind::Return;
}

void TestDocumentNumbers::aDeletedDocumentsNumberIsNotHandedOutAgain()
{
    QFETCH(DocumentKind, kind);
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    QVERIFY(stockIn(db, {{"A", 10, 1}}, Day.addDays(-1)).saved());
    const auto save = [&] {
        switch (kind) {
        case DocumentKind::StockIn: return stockIn(db, {{"A", 1, 1}});
        case DocumentKind::StockOut: return stockOut(db, {{"A", 1, 1}});
        case DocumentKind::Return: break;
        }
        const SaveResult out = stockOut(db, {{"A", 1, 1}}, Day.addDays(-1));
        return ReturnSave(db).save({out.number, Day, {}, {}, {{"A", 1}}});
    };
    const SaveResult first = save();
    QVERIFY(first.saved());
    QCOMPARE(first.number.right(3), QString("000"));
    if (kind == DocumentKind::Return)
        DocumentDeletion(db).deleteDocument(DocumentKind::StockOut, db.scalar("select ckbh from ckthzb").toString());
    else
        DocumentDeletion(db).deleteDocument(kind, first.number);

    const SaveResult second = save();
    QVERIFY2(second.saved(), qPrintable(second.message + second.detail));
    QCOMPARE(second.number, first.number.chopped(3) + "001");
    QCOMPARE(ledgerMismatch(db), QString());
}

// The key refuses the number (another workstation took it): the whole save is rolled back and
// run again, at most three times in all; after the third refusal nothing is written.
void TestDocumentNumbers::keyRefusalRunsTheWholeSaveAgain_data()
{
    QTest::addColumn<int>("refusals");
    QTest::addColumn<int>("expectedRuns");
    QTest::addColumn<bool>("saved");
    QTest::newRow("taken once") << 1 << 2 << true;
    QTest::newRow("taken twice") << 2 << 3 << true;
    QTest::newRow("taken three times") << 3 << 3 << false;
}

void TestDocumentNumbers::keyRefusalRunsTheWholeSaveAgain()
{
    QFETCH(int, refusals);
    QFETCH(int, expectedRuns);
    QFETCH(bool, saved);
    TestHome home;
    Database &db = home.db();
    // A number of the 15th stored under another date: the number query of the 15th does not see
    // it, so the key refuses what the query proposes until the row is gone.
    db.exec("insert into sybmb (sybmbh, sybmmc) values ('X', 'x')");
    db.exec("insert into bgypckzb (ckbh, cksj) values ('C20240315000', :d)", {{"d", Day.addDays(1)}});
    int runs = 0;
    const auto header = [&](const QString &number) {
        ++runs;
        db.exec("update sybmb set sybmmc = :r where sybmbh = 'X'", {{"r", QString::number(runs)}});
        if (runs > refusals)  // as if the other workstation's document had never been there
            db.exec("delete from bgypckzb where ckbh = :n", {{"n", number}});
        db.exec("insert into bgypckzb (ckbh, cksj) values (:n, :d)", {{"n", number}, {"d", Day}});
    };
    const SaveResult r = DocumentSave::run(db, DocumentKind::StockOut, Day, header, [](const QString &) {});
    QCOMPARE(runs, expectedRuns);
    QCOMPARE(r.saved(), saved);
    if (saved) {
        QCOMPARE(r.number, QString("C20240315000"));
        QCOMPARE(db.scalar("select cksj from bgypckzb where ckbh = 'C20240315000'").toDate(), Day);
        QCOMPARE(db.scalar("select sybmmc from sybmb").toString(), QString::number(runs));
    } else {
        QCOMPARE(r.message, QString("保存失败。"));
        QCOMPARE(db.scalar("select cksj from bgypckzb where ckbh = 'C20240315000'").toDate(), Day.addDays(1));
        QCOMPARE(db.scalar("select sybmmc from sybmb").toString(), QString("x"));  // every run rolled back
    }
}

// Two workstations save stock-outs of the same date at the same moment: every document gets its
// own number and is stored whole, and the ledger still equals the documents.
void TestDocumentNumbers::concurrentSavesGetDistinctNumbers()
{
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    QVERIFY(stockIn(db, {{"A", 100, 1}, {"B", 100, 1}}).saved());
    constexpr int PerSide = 8;
    std::atomic<bool> go = false;
    QStringList otherNumbers, otherErrors;
    QThread *other = QThread::create([&] {
        Database second;
        second.open(home.config());
        while (!go)
            QThread::yieldCurrentThread();
        for (int i = 0; i < PerSide; ++i) {
            const SaveResult r = stockOut(second, {{"A", 1, 1}, {"B", 2, 1}});
            if (r.saved())
                otherNumbers << r.number;
            else
                otherErrors << r.message + r.detail;
        }
    });
    other->start();
    QStringList numbers;
    go = true;
    for (int i = 0; i < PerSide; ++i) {
        const SaveResult r = stockOut(db, {{"B", 1, 1}, {"A", 2, 1}});
        QVERIFY2(r.saved(), qPrintable(r.message + r.detail));
        numbers << r.number;
    }
    QVERIFY(other->wait(60000));
    delete other;
    QCOMPARE(otherErrors, QStringList());
    numbers += otherNumbers;
    QCOMPARE(QSet<QString>(numbers.begin(), numbers.end()).size(), 2 * PerSide);
    for (const QString &n : numbers) {
        QCOMPARE(db.scalar("select count(*) from bgypckzb where ckbh = :n and cksj = :d", {{"n", n}, {"d", Day}}).toInt(), 1);
        QCOMPARE(db.scalar("select count(*) from bgypckmx where ckbh = :n", {{"n", n}}).toInt(), 2);
    }
    QStringList sorted = numbers;
    sorted.sort();
    QCOMPARE(sorted.first(), QString("C20240315000"));
    QCOMPARE(sorted.last(), QString("C20240315%1").arg(2 * PerSide - 1, 3, 10, QLatin1Char('0')));
    QCOMPARE(stockOf(db, "A"), 100.0 - 3 * PerSide);
    QCOMPARE(stockOf(db, "B"), 100.0 - 3 * PerSide);
    QCOMPARE(ledgerMismatch(db), QString());
}

// Each kind of document has its own entry, letter and tables, and the tables and columns it names
// exist in a new store: the numbering, the queries, the deletions and the ledger all read them.
void TestDocumentNumbers::everyKindHasItsTables()
{
    TestHome home;
    Database &db = home.db();
    QSet<QChar> letters;
    QSet<QString> tables;
    for (const DocumentKind kind : {DocumentKind::StockIn, DocumentKind::StockOut, DocumentKind::Return, DocumentKind::StockTake}) {
        const StockDocumentKind &k = DocumentKinds::of(kind);
        QVERIFY(k.kind == kind);
        letters.insert(k.letter);
        tables << k.table << k.lineTable;
        db.exec(QStringLiteral("select h.%3, h.%4, m.bgypbh from %1 h join %2 m on m.%3 = h.%3")
                    .arg(k.table, k.lineTable, k.numberColumn, k.dateColumn));
        if (k.stockEffect != 0)
            db.exec(QStringLiteral("select m.sl, m.je from %1 m").arg(k.lineTable));
    }
    QCOMPARE(letters.size(), 4);
    QCOMPARE(tables.size(), 8);
    QCOMPARE(DocumentKinds::all().size(), 4);
    QCOMPARE(DocumentKinds::movingStock().size(), 3);
}

QTEST_GUILESS_MAIN(TestDocumentNumbers)
#include "test_documentnumbers.moc"
