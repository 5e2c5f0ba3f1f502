// Fills a data file made by "karvel --init" with a large, realistic store for the benchmarks:
// reference rows, items and years of stock documents, written through the program's own saves so
// that the store obeys every rule and the stock ledger agrees with the documents.
//
//   build/bench/karvel-generate --home DIR --items N --documents M --lines L [--seed S]
//
// Reference rows: 20 departments of 10 persons, 50 categories, 20 units, 100 suppliers. Documents
// are dated evenly from 2022-01-01 to 2024-12-31 in date order: about 40% stock-ins, 50% stock-outs
// and 10% returns against earlier stock-outs. L counts every document line, the return lines
// (one per line of the stock-out returned against) included, so documents hold L / M lines on
// average; the sizes vary around that and the totals written are printed at the end. The same
// seed gives the same store.
#include "core/appsettings.h"
#include "core/database.h"
#include "core/session.h"
#include "reference/materialitems.h"
#include "stock/returnsave.h"
#include "stock/stockinsave.h"
#include "stock/stockoutsave.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>
#include <algorithm>
#include <deque>
#include <random>

namespace {
// Progress and failures go to the error stream, so the standard output holds only the final line
// of totals.
QTextStream out(stdout), err(stderr);

// Documents are spread over every day from First to Last, both included: 365 + 365 + 366 = 1096
// days.
const QDate First{2022, 1, 1}, Last{2024, 12, 31};
constexpr int Departments = 20, PersonsPerDepartment = 10, Categories = 50, Units = 20, Suppliers = 100;
// Each transaction holds 500 documents, and progress is printed every 20 transactions, that is
// every 10,000 documents.
constexpr int DocumentsPerTransaction = 500;
// Returns go against one of the most recent stock-outs, as they do in a store.
constexpr int RecentStockOuts = 3000;

// Deterministic on every platform for a seed (the standard distributions are not).
class Random {
public:
    explicit Random(quint64 seed) : m_engine(seed) {}
    // Gives 0 to n - 1 by taking the engine's output modulo n; for n of 0 or 1 it returns 0
    // without drawing, so the sequence does not advance.
    int below(int n) { return n <= 1 ? 0 : int(m_engine() % quint64(n)); }
    // Both bounds are included: between(1, 20) is 1 + below(20), a value from 1 to 20.
    int between(int low, int high) { return low + below(high - low + 1); }
    double money(double low, double high)  // two decimals
    {
        // The bounds are turned into whole cents first: money(0.5, 300) draws between(50, 30000)
        // and divides by 100, giving 0.50 to 300.00.
        return between(int(low * 100), int(high * 100)) / 100.0;
    }

private:
    std::mt19937_64 m_engine;
};

// Unit u takes UnitNames[u - 1], so this list must hold at least Units names.
const QStringList UnitNames = {"个", "包", "盒", "支", "本", "箱", "瓶", "把", "张", "卷",
                               "套", "台", "只", "块", "袋", "令", "桶", "双", "条", "米"};
const QString NameParts = QStringLiteral("打印纸复印笔记本文件夹订书机胶水墨盒硒鼓鼠标键盘电池插座剪刀尺子信封档案袋标签色带计算器白板擦便签回形针");

// Left-pads with zeros to the given width, e.g. code(7, 3) is "007"; a longer number keeps all its
// digits.
QString code(int number, int width) { return QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0')); }

QString name(Random &random, int minLength, int maxLength)
{
    QString text;
    const int length = random.between(minLength, maxLength);
    for (int i = 0; i < length; ++i)
        text += NameParts[random.below(int(NameParts.size()))];
    return text;
}

// Person codes number every department's persons one after another: department 3, person 4 gives
// (3 - 1) * 10 + 4 = "0024". addDocuments derives the same codes, and the '00000000' written here
// matches the session set in main.
void addReferenceRows(Database &db, Random &random)
{
    Transaction tx(db);
    for (int u = 1; u <= Units; ++u)
        db.exec("insert into bgjldwb (jldwbh, jldwmc, sydwbh, zt) values (:c, :n, '00000000', '0')",
                {{"c", code(u, 2)}, {"n", UnitNames[u - 1]}});
    for (int c = 1; c <= Categories; ++c)
        db.exec("insert into bgyplbb (bgyplbbh, bgyplbmc, sydwbh, zt) values (:c, :n, '00000000', '0')",
                {{"c", code(c, 2)}, {"n", name(random, 2, 4) + QStringLiteral("类")}});
    for (int s = 1; s <= Suppliers; ++s)
        db.exec("insert into gysb (gysbh, gysmc, dz, sydwbh, zt) values (:c, :n, :a, '00000000', '0')",
                {{"c", code(s, 3)}, {"n", name(random, 2, 4) + QStringLiteral("公司")},
                 {"a", QStringLiteral("工业路%1号").arg(s)}});
    for (int d = 1; d <= Departments; ++d) {
        db.exec("insert into sybmb (sybmbh, sybmmc, sydwbh, zt) values (:c, :n, '00000000', '0')",
                {{"c", code(d, 2)}, {"n", QStringLiteral("第%1部门").arg(d)}});
        for (int p = 1; p <= PersonsPerDepartment; ++p)
            db.exec("insert into syrb (syrbh, syrmc, sybmbh, sydwbh, zt) values (:c, :n, :d, '00000000', '0')",
                    {{"c", code((d - 1) * PersonsPerDepartment + p, 4)}, {"n", QStringLiteral("职员%1-%2").arg(d).arg(p)},
                     {"d", code(d, 2)}});
    }
    tx.commit();
}

// Items through the item save; about one in fifty is retired (it keeps its documents).
QStringList addItems(Database &db, Random &random, int count, QList<double> &prices)
{
    QStringList codes;
    // Codes are at least five digits wide and grow with the count, e.g. 250000 items give "000001"
    // to "250000".
    const int width = std::max(5, int(QString::number(count).size()));
    Transaction tx(db);
    MaterialItems items(db);
    for (int i = 1; i <= count; ++i) {
        MaterialItems::Entry e;
        e.code = code(i, width);
        e.name = name(random, 2, 6);
        e.spec = QStringLiteral("规格%1").arg(random.between(1, 99));
        e.barcode = QStringLiteral("69%1").arg(i, 11, 10, QLatin1Char('0'));
        e.mnemonic = QStringLiteral("WP%1").arg(i);
        e.unit = code(random.between(1, Units), 2);
        e.category = code(random.between(1, Categories), 2);
        e.lower = QString::number(random.between(0, 50));
        e.upper = QString::number(random.between(200, 1000));
        e.retired = random.below(50) == 0;
        const MaterialItems::Result r = items.save(e);
        // Any outcome other than Saved throws out of the loop before commit, so no item after the
        // failed one is written.
        if (r.kind != MaterialItems::Result::Saved)
            throw DbError(QStringLiteral("item %1: %2").arg(e.code, r.message));
        codes << e.code;
        // prices runs parallel to the returned codes, and addDocuments reads prices[i] as the base
        // price of items[i].
        prices << random.money(0.5, 300);
    }
    tx.commit();
    return codes;
}

// Each line keeps the quantity still open for return; every return lowers it, so later returns
// against the same stock-out see less.
struct StockOutRecord {
    QString number;
    QList<std::pair<QString, double>> lines;  // item, current quantity
};

struct Totals {
    int stockIns = 0, stockOuts = 0, returns = 0;
    qint64 lines = 0;
};

// count distinct items, in no particular order.
QList<int> distinctItems(Random &random, int itemCount, int count)
{
    QList<int> chosen;
    while (chosen.size() < count) {
        const int i = random.below(itemCount);
        if (!chosen.contains(i))
            chosen << i;
    }
    return chosen;
}

// Throws the save's message and detail as a DbError, which main catches and prints.
void fail(const QString &what, const SaveResult &r)
{
    throw DbError(QStringLiteral("%1: %2 %3").arg(what, r.message, r.detail));
}

Totals addDocuments(Database &db, Random &random, const QStringList &items, const QList<double> &prices,
                    int documents, qint64 lines)
{
    // Kinds in exact proportions, shuffled; a return needs a stock-out before it.
    QList<DocumentKind> kinds;
    // Counts are rounded to the nearest whole: 7 documents give int(2.8 + 0.5) = 3 stock-ins,
    // int(0.7 + 0.5) = 1 return and 3 stock-outs.
    const int stockIns = int(documents * 0.4 + 0.5), returns = int(documents * 0.1 + 0.5);
    for (int i = 0; i < documents; ++i)
        kinds << (i < stockIns ? DocumentKind::StockIn : i < stockIns + returns ? DocumentKind::Return : DocumentKind::StockOut);
    // A Fisher–Yates shuffle driven by the seeded generator, so the order of kinds is the same for
    // the same seed.
    for (int i = documents - 1; i > 0; --i)
        std::swap(kinds[i], kinds[random.below(i + 1)]);

    const int days = int(First.daysTo(Last)) + 1;
    // A document never holds more lines than there are items, because its items are all different,
    // nor more than 999.
    const int maxLines = std::min<qsizetype>(items.size(), 999);
    std::deque<StockOutRecord> recent;
    Totals totals;
    // The previous transaction is committed before the next is opened, so the last batch is left
    // open until it is committed after the loop.
    std::unique_ptr<Transaction> tx;
    for (int i = 0; i < documents; ++i) {
        if (i % DocumentsPerTransaction == 0) {
            if (tx)
                tx->commit();
            tx = std::make_unique<Transaction>(db);
            if (i > 0 && i % (DocumentsPerTransaction * 20) == 0)
                err << QStringLiteral("%1 documents, %2 lines").arg(i).arg(totals.lines) << Qt::endl;
        }
        // qint64 keeps i * days from overflowing. With 2192 documents, document 3 gets 3 * 1096 /
        // 2192 = 1 day, i.e. 2022-01-02; dates never go back and the last is at most Last.
        const QDate date = First.addDays(qint64(i) * days / documents);
        DocumentKind kind = kinds[i];
        // A return drawn before any stock-out exists is written as a stock-out, so the printed
        // totals can differ from the proportions.
        if (kind == DocumentKind::Return && recent.empty())
            kind = DocumentKind::StockOut;
        if (kind == DocumentKind::Return) {
            StockOutRecord &s = recent[random.below(int(recent.size()))];
            ReturnDocument r{s.number, date, QStringLiteral("质量问题"), {}, {}};
            const int returning = random.between(1, std::min<qsizetype>(3, s.lines.size()));
            // Lines are picked with replacement, and a line already returned in this document or
            // with less than 1 left is skipped, so a return may hold fewer lines than tries, or
            // none.
            for (int k = 0; k < returning; ++k) {
                auto &[item, current] = s.lines[random.below(int(s.lines.size()))];
                if (current < 1 || r.returned.contains(item))
                    continue;
                // The quantity returned is at most about half of what is left: with 7 left,
                // int(3.5 + 0.5) = 4 gives 1 to 4; with 1 left, it is 1.
                const double q = random.between(1, int(current / 2 + 0.5));
                r.returned.insert(item, q);
                current -= q;
            }
            const SaveResult saved = ReturnSave(db).save(r);
            if (!saved.saved())
                fail(QStringLiteral("return against ") + s.number, saved);
            ++totals.returns;
            // A return counts every line of the stock-out it is against, not only the lines
            // returned, as the usage text above states.
            totals.lines += s.lines.size();
            continue;
        }
        // The lines still to write, shared among the documents still to come, varied by half.
        const qint64 average = std::max<qint64>(1, (lines - totals.lines) / std::max(1, documents - i));
        const int count = int(std::clamp<qint64>(random.between(int(average / 2), int(average + average / 2)), 1, maxLines));
        const QList<int> chosen = distinctItems(random, int(items.size()), count);
        QList<DocumentLine> documentLines;
        if (kind == DocumentKind::StockIn) {
            for (const int item : chosen)
                documentLines.append({items[item], double(random.between(10, 100)),
                                      std::round(prices[item] * random.between(90, 110)) / 100.0});
            const SaveResult saved = StockInSave(db).save({date, code(random.between(1, Suppliers), 3),
                                                           QStringLiteral("FP%1").arg(i), {}, documentLines});
            if (!saved.saved())
                fail(QStringLiteral("stock-in"), saved);
            ++totals.stockIns;
        } else {
            StockOutRecord record;
            // Stock-outs take 1 to 20 of each item at its base price, and the record keeps those
            // quantities for later returns.
            for (const int item : chosen) {
                const double q = random.between(1, 20);
                documentLines.append({items[item], q, prices[item]});
                record.lines.append({items[item], q});
            }
            const int department = random.between(1, Departments);
            // The person is drawn within the chosen department: department 2 gives codes 0011 to
            // 0020.
            const QString person = code((department - 1) * PersonsPerDepartment + random.between(1, PersonsPerDepartment), 4);
            const SaveResult saved = StockOutSave(db).save({date, code(department, 2), person, QStringLiteral("日常领用"),
                                                            {}, {}, documentLines});
            if (!saved.saved())
                fail(QStringLiteral("stock-out"), saved);
            // The number comes from the save and is what a later ReturnDocument names.
            record.number = saved.number;
            recent.push_back(record);
            // Only the latest RecentStockOuts stock-outs stay open for returns; older ones are
            // dropped from the front.
            if (recent.size() > RecentStockOuts)
                recent.pop_front();
            ++totals.stockOuts;
        }
        totals.lines += count;
    }
    if (tx)
        tx->commit();
    return totals;
}
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Fills a new data file with a large store for the benchmarks."));
    parser.addHelpOption();
    parser.addOptions({{"home", "Program home holding data/karv.db made by karvel --init.", "DIR"},
                       {"items", "Number of items.", "N"},
                       {"documents", "Number of documents.", "M"},
                       {"lines", "Number of document lines in all.", "L"},
                       {"seed", "Random seed (default 1).", "S", "1"}});
    parser.process(app);
    bool okItems = false, okDocuments = false, okLines = false, okSeed = false;
    const int itemCount = parser.value("items").toInt(&okItems);
    const int documents = parser.value("documents").toInt(&okDocuments);
    const qint64 lines = parser.value("lines").toLongLong(&okLines);
    const quint64 seed = parser.value("seed").toULongLong(&okSeed);
    // documents may be 0, but lines below documents is refused.
    if (!parser.isSet("home") || !okItems || !okDocuments || !okLines || !okSeed || itemCount < 1 || documents < 0
        || lines < documents) {
        err << "usage: karvel-generate --home DIR --items N --documents M --lines L [--seed S] (N >= 1, L >= M)" << Qt::endl;
        return 2;
    }

    AppSettings::setCurrent(parser.value("home"));
    const DatabaseConfig config = AppSettings::current().databaseConfig();
    // Only a file-based store is checked for existence here; other kinds go straight to opening.
    if (config.kind == QLatin1String("sqlite") && !QFileInfo(config.file).isFile()) {
        err << "no data file at " << config.file << "; make one with: karvel --home DIR --init" << Qt::endl;
        return 1;
    }
    // The session is set before any save runs; the '00000000' here matches the value the reference
    // rows are written with.
    Session &s = session();
    s.pubczybh = "0001";
    s.pubsydwbh = "00000000";
    s.pubsydwjc = QString();
    try {
        Database db;
        db.open(config);
        db.useWriteAheadLog();
        // Any row already in one of these tables stops the run before anything is written.
        for (const char *table : {"bgypb", "bgyprkzb", "bgypckzb", "ckthzb", "gysb", "sybmb"})
            if (db.hasRow(QStringLiteral("select 1 from %1").arg(QLatin1String(table)))) {
                err << "the data file already holds rows in " << table << "; generate into a new one" << Qt::endl;
                return 1;
            }
        QElapsedTimer timer;
        timer.start();
        // One generator drives the reference rows, the items and the documents in this fixed
        // order, which is what makes the same seed give the same store.
        Random random(seed);
        addReferenceRows(db, random);
        QList<double> prices;
        const QStringList items = addItems(db, random, itemCount, prices);
        const Totals t = addDocuments(db, random, items, prices, documents, lines);
        out << QStringLiteral("%1 items; %2 stock-ins, %3 stock-outs, %4 returns; %5 lines; %6 s")
                   .arg(items.size()).arg(t.stockIns).arg(t.stockOuts).arg(t.returns).arg(t.lines)
                   .arg(timer.elapsed() / 1000.0, 0, 'f', 1)
            << Qt::endl;
    } catch (const DbError &e) {
        err << "generation failed: " << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
