// The monthly totals: kept by every movement in its own transaction, equal to what the documents
// give, made anew by 更新库存, an upgrade and a restore; and the statement read from them, which
// must give the rows and numbers of the statement read from the lines.
#include "stockfixture.h"
#include "testsupport.h"
#include "schemadowngrade.h"
#include "core/schema.h"
#include "core/schemaupgrade.h"
#include "maintenance/backup.h"
#include "maintenance/restore.h"
#include "stock/documentdeletion.h"
#include "stock/movementstatement.h"
#include "stock/returnsave.h"
#include "stock/stocktake.h"
#include <QRandomGenerator>
#include <QtTest>

using namespace StockFixture;

namespace {
// The row of item for year and month (0: the whole year) as stored, or zeros.
MonthlyTotals::Sums totalsOf(Database &db, const QString &item, int year, int month)
{
    return MonthlyTotals::stored(db, {item}).value({item, year, month});
}

QString firstDifference(const RowSet &a, const RowSet &b)
{
    if (a.rowCount() != b.rowCount())
        return QStringLiteral("%1 rows against %2").arg(a.rowCount()).arg(b.rowCount());
    for (int r = 0; r < a.rowCount(); ++r)
        for (const QString &c : QStringList{"bgypbh", "bgypmc", "jldwmc"} + MovementStatement::numberColumns())
            if (a.text(r, c) != b.text(r, c))
                return QStringLiteral("row %1 (%2) %3: %4 against %5").arg(r).arg(a.text(r, "bgypbh"), c, a.text(r, c), b.text(r, c));
    return {};
}

// Posts a stock-take of the items counted as given, on the data clock's day.
void postCount(Database &db, const QMap<QString, double> &counted)
{
    StockTake take(db);
    NewStockTake sheet;
    sheet.date = QDate::currentDate();
    const SaveResult made = take.create(sheet);
    QVERIFY2(made.saved(), qPrintable(made.message));
    for (auto it = counted.cbegin(); it != counted.cend(); ++it)
        QVERIFY(take.count(made.number, it.key(), it.value(), StockTake::Mode::First).stored());
    const StockTake::Outcome posted = take.post(made.number, false);
    QVERIFY2(posted.stored(), qPrintable(posted.message));
}
}

class TestMonthlyTotals : public QObject {
    Q_OBJECT
private slots:
    void init() { logIn(); }
    void keptByEveryMovement();
    void statementFromTotalsEqualsStatementFromLines();
    void rebuildMakesWrongTotalsRight();
    void aLineWithoutAmountSwallowsNothing();
    void upgradeFillsTheTotalsAndGivesTheRight();
    void restoreMakesTheTotalsFromTheDocuments();
};

void TestMonthlyTotals::keptByEveryMovement()
{
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    const QDate march{2024, 3, 10}, december{2023, 12, 30};
    const SaveResult in = stockIn(db, {{"A", 10, 2}, {"B", 4, 1.5}}, december);
    QVERIFY(in.saved());
    QVERIFY(stockIn(db, {{"A", 5, 3}}, march).saved());
    const SaveResult out = stockOut(db, {{"A", 6, 2}}, march);
    QVERIFY(out.saved());
    QVERIFY(stockOut(db, {{"B", 1, 1.5}}, march).saved());
    QCOMPARE(ledgerMismatch(db), QString());
    QCOMPARE(totalsOf(db, "A", 2024, 3), (MonthlyTotals::Sums{5, 15, 6, 12, 0, 0, 0, 0}));
    QCOMPARE(totalsOf(db, "A", 2024, 0), (MonthlyTotals::Sums{5, 15, 6, 12, 0, 0, 0, 0}));
    QCOMPARE(totalsOf(db, "A", 2023, 12), (MonthlyTotals::Sums{10, 20, 0, 0, 0, 0, 0, 0}));

    // A return in April lowers March's stock-out, the month of its stock-out.
    QVERIFY(ReturnSave(db).save({out.number, QDate(2024, 4, 2), {}, {}, {{"A", 2}}}).saved());
    QCOMPARE(totalsOf(db, "A", 2024, 3), (MonthlyTotals::Sums{5, 15, 4, 8, 0, 0, 0, 0}));
    QCOMPARE(totalsOf(db, "A", 2024, 4), (MonthlyTotals::Sums{}));
    QCOMPARE(ledgerMismatch(db), QString());

    // Deletions take their lines off again: one line, then a whole document with its return.
    DocumentDeletion(db).deleteLine(DocumentKind::StockIn, in.number, "B");
    QCOMPARE(ledgerMismatch(db), QString());
    DocumentDeletion(db).deleteDocument(DocumentKind::StockOut, out.number);
    QCOMPARE(ledgerMismatch(db), QString());
    QCOMPARE(totalsOf(db, "A", 2024, 3), (MonthlyTotals::Sums{5, 15, 0, 0, 0, 0, 0, 0}));

    // A stock-take's gain and loss count in the month of its posting.
    postCount(db, {{"A", 16}, {"B", 0}});
    const QDate today = QDate::currentDate();
    QCOMPARE(ledgerMismatch(db), QString());
    const MonthlyTotals::Sums a = totalsOf(db, "A", today.year(), today.month());
    QCOMPARE(a[4], 1.0);  // A: 15 on the books, 16 counted
    QCOMPARE(stockOf(db, "A"), 16.0);
}

void TestMonthlyTotals::statementFromTotalsEqualsStatementFromLines()
{
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    for (const char *code : {"D", "E", "F", "G"})
        db.exec("insert into bgypb (bgypbh, bgypmc, bgypgg, jldwbh, dj, zt) values (:c, :c, '', '01', 1, '0')", {{"c", QString(code)}});
    // Documents on random days over 26 months, some on the first and last days of months and
    // years; returns of some stock-outs on later days.
    QRandomGenerator random(20241213);
    const QDate first{2022, 11, 1};
    const QStringList items{"A", "B", "D", "E", "F", "G"};
    const auto someLines = [&] {
        QList<DocumentLine> lines;
        for (const QString &item : items)
            if (random.bounded(2))
                lines.append({item, double(random.bounded(1, 400)) / 4, double(random.bounded(1, 1000)) / 100});
        if (lines.isEmpty())
            lines.append({"A", 1.25, 3.3});
        return lines;
    };
    const auto someDay = [&] {
        const QDate d = first.addDays(random.bounded(800));
        switch (random.bounded(4)) {
        case 0: return QDate(d.year(), d.month(), 1);
        case 1: return QDate(d.year(), d.month(), d.daysInMonth());
        default: return d;
        }
    };
    for (int i = 0; i < 30; ++i)
        QVERIFY(stockIn(db, someLines(), someDay()).saved());
    for (int i = 0; i < 30; ++i) {
        const QDate day = someDay();
        QList<DocumentLine> lines = someLines();
        for (DocumentLine &line : lines)
            line.quantity = std::min(line.quantity, 5.0);
        const SaveResult out = stockOut(db, lines, day);
        QVERIFY(out.saved());
        if (i % 4 == 0)
            QVERIFY(ReturnSave(db).save({out.number, day.addDays(random.bounded(60)), {}, {}, {{lines[0].item, 0.5}}}).saved());
    }
    // Deletions of lines and documents, and a stock-take posted today with gains and losses.
    const auto pairs = [&](const QString &sql) {
        QList<std::pair<QString, QString>> rows;
        QSqlQuery q = db.exec(sql);
        while (q.next())
            rows.append({q.value(0).toString(), q.value(1).toString()});
        return rows;
    };
    const auto ins = pairs("select rkbh, rkbh from bgyprkzb order by rkbh");
    for (qsizetype r = 0; r < ins.size(); r += 7)
        DocumentDeletion(db).deleteDocument(DocumentKind::StockIn, ins[r].first);
    const auto outLines = pairs("select ckbh, bgypbh from bgypckmx order by ckbh, bgypbh");
    for (qsizetype r = 0; r < outLines.size(); r += 5)
        DocumentDeletion(db).deleteLine(DocumentKind::StockOut, outLines[r].first, outLines[r].second);
    QMap<QString, double> counted;
    for (const QString &item : items)
        counted.insert(item, std::max(0.0, stockOf(db, item)) + (random.bounded(2) ? 3 : -0.5));
    counted["G"] = 0;
    postCount(db, counted);
    QCOMPARE(ledgerMismatch(db), QString());

    MovementStatement statement(db);
    QList<std::pair<QDate, QDate>> periods{{{2023, 1, 1}, {2023, 12, 31}},  // a whole year
                                           {{2023, 1, 1}, {2024, 12, 31}},  // whole years
                                           {{2023, 3, 1}, {2023, 3, 31}},   // a whole month
                                           {{2023, 3, 5}, {2023, 3, 20}},   // days of one month
                                           {{2023, 2, 28}, {2023, 3, 1}},   // across a month's end
                                           {{2023, 12, 31}, {2024, 1, 1}},  // across a year's end
                                           {{2022, 1, 1}, {2022, 1, 31}},   // before any document
                                           {{2025, 6, 1}, {2025, 7, 15}},   // after every document
                                           {{2023, 3, 10}, {2023, 3, 5}},   // an empty period: the stock at its end
                                           {{2024, 2, 29}, {2024, 3, 1}},   // a leap day
                                           {QDate::currentDate().addDays(-40), QDate::currentDate()}};  // the posting
    for (int i = 0; i < 40; ++i) {
        const QDate from = first.addDays(random.bounded(-40, int(first.daysTo(QDate::currentDate())) + 10));
        periods.append({from, from.addDays(random.bounded(0, 500))});
    }
    for (const auto &[from, to] : periods) {
        const QString difference = firstDifference(statement.run(from, to), statement.run(statement.statement(from, to)));
        QVERIFY2(difference.isEmpty(), qPrintable(from.toString(Qt::ISODate) + " – " + to.toString(Qt::ISODate) + ": " + difference));
    }
}

void TestMonthlyTotals::rebuildMakesWrongTotalsRight()
{
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    QVERIFY(stockIn(db, {{"A", 10, 2}, {"B", 4, 1.5}}, QDate(2024, 2, 3)).saved());
    QVERIFY(stockOut(db, {{"A", 3, 2}}, QDate(2024, 5, 6)).saved());
    const QString wellKept = ledgerMismatch(db);
    QCOMPARE(wellKept, QString());
    db.exec("update bgypyhz set cksl = 99 where bgypbh = 'A' and nf = 2024 and yf = 5");
    db.exec("delete from bgypyhz where bgypbh = 'B' and yf = 0");
    db.exec("insert into bgypyhz (bgypbh, nf, yf, rksl, rkje, cksl, ckje, pysl, pyje, pksl, pkje) "
            "values ('C', 2020, 1, 1, 1, 0, 0, 0, 0, 0, 0)");
    const MonthlyTotals::Comparison wrong = MonthlyTotals::compare(db);
    QCOMPARE(wrong.differences.size(), 3);
    QCOMPARE(MonthlyTotals::describe(wrong.differences[0].key), QString("物料 A 2024年5月"));

    const qint64 mark = LogEntries::mark(db);
    StockLedger(db).rebuild();
    QCOMPARE(ledgerMismatch(db), QString());
    QVERIFY(!db.hasRow("select 1 from bgypyhz where bgypbh = 'C'"));
    const QList<OperationLog::Stored> logged = LogEntries::since(db, mark);
    QCOMPARE(logged.size(), 1);
    QVERIFY2(logged[0].summary.contains("重算 3 种物料的月汇总：A、B、C"), qPrintable(logged[0].summary));
}

void TestMonthlyTotals::aLineWithoutAmountSwallowsNothing()
{
    // Older data may hold a line without quantity or amount: it counts as 0, never as a null that
    // later movements of its month would add to in vain.
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    db.exec("insert into bgyprkzb (rkbh, gysbh, rksj) values ('OLD1', 'G01', '2024-03-02')");
    db.exec("insert into bgyprkmx (rkbh, bgypbh, sl, rksl, thsl) values ('OLD1', 'A', 2, 2, 0)");
    db.exec("insert into bgyprkmx (rkbh, bgypbh, rksl, thsl) values ('OLD1', 'B', 0, 0)");
    StockLedger(db).rebuild();
    QCOMPARE(ledgerMismatch(db), QString());
    QVERIFY(stockIn(db, {{"A", 3, 2}, {"B", 1, 4}}, QDate(2024, 3, 20)).saved());
    QCOMPARE(ledgerMismatch(db), QString());
    QCOMPARE(totalsOf(db, "A", 2024, 3), (MonthlyTotals::Sums{5, 6, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(totalsOf(db, "B", 2024, 3), (MonthlyTotals::Sums{1, 4, 0, 0, 0, 0, 0, 0}));
}

void TestMonthlyTotals::upgradeFillsTheTotalsAndGivesTheRight()
{
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    QVERIFY(stockIn(db, {{"A", 10, 2}}, QDate(2024, 2, 3)).saved());
    QVERIFY(stockOut(db, {{"A", 3, 2}}, QDate(2024, 5, 6)).saved());
    db.exec("insert into czyb (czybh, czyxm, tybz, qx23) values ('0002', '录入员', '0', '0')");
    SchemaDowngrade::makeVersion(db, 11);
    QVERIFY(!db.hasTable("bgypyhz"));
    QCOMPARE(SchemaUpgrade(db).run(11), Schema::currentVersion);
    QCOMPARE(ledgerMismatch(db), QString());
    QCOMPARE(totalsOf(db, "A", 2024, 5), (MonthlyTotals::Sums{0, 0, 3, 6, 0, 0, 0, 0}));
    QCOMPARE(db.scalar("select qx33 from czyb where czybh = '0001'").toString(), QString("1"));
    QCOMPARE(db.scalar("select qx33 from czyb where czybh = '0002'").toString(), QString("0"));
    QCOMPARE(db.scalar("select qy from zdbf").toString(), QString("1"));
}

void TestMonthlyTotals::restoreMakesTheTotalsFromTheDocuments()
{
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    QVERIFY(stockIn(db, {{"A", 10, 2}}, QDate(2024, 2, 3)).saved());
    const QString file = home.path() + "/totals.kvb";
    Backup::write(db, file, false);
    {
        // A backup whose totals say something else: they are never taken over.
        Database backup;
        DatabaseConfig config;
        config.file = file;
        backup.open(config);
        backup.exec("update bgypyhz set rksl = 500");
    }
    QVERIFY(stockIn(db, {{"B", 4, 1}}, QDate(2024, 3, 3)).saved());
    QCOMPARE(Restore(db).run(file).kind, RestoreOutcome::Done);
    QCOMPARE(ledgerMismatch(db), QString());
    QCOMPARE(totalsOf(db, "A", 2024, 2), (MonthlyTotals::Sums{10, 20, 0, 0, 0, 0, 0, 0}));
    QVERIFY(!db.hasRow("select 1 from bgypyhz where bgypbh = 'B'"));
}

QTEST_MAIN(TestMonthlyTotals)
#include "test_monthlytotals.moc"
