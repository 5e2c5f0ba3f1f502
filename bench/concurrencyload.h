// Several workstations at once: worker threads, each with its own connection to one store, save
// stock-ins, stock-outs, returns and new equipment, delete documents and lines, now and then
// rebuild the ledger or take, count and post a small stock-take, through the program's own logic. Afterwards the store is checked: every
// number and code handed out is there once unless deleted, every document is whole and the stored
// stock equals its recomputation. Shared by the concurrency test and concurrency_bench.
#pragma once
#include "core/database.h"
#include "core/session.h"
#include "equipment/equipmentregistration.h"
#include "stock/documentdeletion.h"
#include "stock/returnsave.h"
#include "stock/stockinsave.h"
#include "stock/stockledger.h"
#include "stock/stockoutsave.h"
#include "stock/stocktake.h"
#include <QElapsedTimer>
#include <QMutex>
#include <QScopeGuard>
#include <QSet>
#include <QStringList>
#include <array>
#include <chrono>
#include <random>
#include <thread>

namespace ConcurrencyLoad {

enum Action { SaveStockIn, SaveStockOut, SaveReturn, SaveEquipment, DeleteDocument, DeleteLine, RebuildLedger, PostStockTake,
              ActionCount };

inline const char *actionName(int action)
{
    static const char *const names[ActionCount] = {"stock-in", "stock-out", "return", "equipment",
                                                   "delete document", "delete line", "rebuild ledger", "stock-take"};
    return names[action];
}

// How often each action is drawn, out of the sum.
inline constexpr std::array<int, ActionCount> Weights{26, 26, 12, 14, 8, 10, 4, 4};

// Reference rows of the load: a unit, a supplier, a department with a person, and items, with codes
// of their own so a store made by `karvel --init` (or one that has data already) can take them.
inline const QString Supplier = QStringLiteral("CCG1"), Department = QStringLiteral("CCD1"), Person = QStringLiteral("CCP1");
// The items' category: a stock-take of it counts only the load's items, however large the store.
inline const QString Category = QStringLiteral("CC");
inline constexpr int ItemCount = 12;
inline QString itemCode(int i) { return QStringLiteral("CC%1").arg(i, 2, 10, QLatin1Char('0')); }
// Documents are spread over these days so no day runs out of its thousand numbers.
inline const QDate FirstDay{2024, 2, 1};
inline constexpr int Days = 20;

// The first column of every row of a query, as text.
inline QStringList texts(Database &db, const QString &sql, const QVariantMap &binds = {})
{
    QStringList values;
    QSqlQuery q = db.exec(sql, binds);
    while (q.next())
        values << q.value(0).toString();
    return values;
}

inline void logIn()
{
    session().pubczybh = QStringLiteral("0001");
    session().pubsydwbh = QStringLiteral("00000000");
    session().pubsydwjc = QString();
    session().pubqx1 = QStringLiteral("1");  // registers equipment
}

inline void addReferenceRows(Database &db)
{
    Transaction tx(db);
    db.exec(QStringLiteral("insert into bgjldwb (jldwbh, jldwmc) values ('CC', '包') on conflict do nothing"));
    db.exec(QStringLiteral("insert into bgyplbb (bgyplbbh, bgyplbmc) values (:c, '并发类别') on conflict do nothing"), {{"c", Category}});
    db.exec(QStringLiteral("insert into gysb (gysbh, gysmc) values (:g, '并发供应商') on conflict do nothing"), {{"g", Supplier}});
    db.exec(QStringLiteral("insert into sybmb (sybmbh, sybmmc) values (:d, '并发部门') on conflict do nothing"), {{"d", Department}});
    db.exec(QStringLiteral("insert into syrb (syrbh, syrmc, sybmbh) values (:p, '并发人员', :d) on conflict do nothing"),
            {{"p", Person}, {"d", Department}});
    // The classification, unit and condition the equipment saves choose.
    db.exec(QStringLiteral("insert into zclbb (lbbh, lbmc) values ('01', '并发类别') on conflict do nothing"));
    db.exec(QStringLiteral("insert into mxlbb (mxlbbh, mxlbmc, lbbh) values ('0001', '并发小类', '01') on conflict do nothing"));
    db.exec(QStringLiteral("insert into jldwb (jldwbh, jldwmc) values ('01', '台') on conflict do nothing"));
    db.exec(QStringLiteral("insert into zczkb (zczkbh, zczkmc) values ('01', '在用') on conflict do nothing"));
    for (int i = 0; i < ItemCount; ++i)
        db.exec(QStringLiteral("insert into bgypb (bgypbh, bgypmc, bgypgg, jldwbh, dj, bgyplbbh) values (:b, :n, '', 'CC', 1, :c) "
                               "on conflict do nothing"),
                {{"b", itemCode(i)}, {"n", QStringLiteral("并发用品%1").arg(i)}, {"c", Category}});
    tx.commit();
}

// What one worker did: the numbers and codes it was handed and what it deleted, how often each
// action succeeded, was refused by a rule or found its document gone, and every engine error.
struct WorkerLog {
    std::array<int, ActionCount> done{}, refused{}, gone{};
    int attempted(int action) const { return done[action] + refused[action] + gone[action]; }
    std::array<qint64, ActionCount> longestMs{};  // the longest one action took, waits included
    std::array<qint64, ActionCount> longestWaitMs{};  // the longest one action waited for its turn to write
    QStringList errors;
    QStringList stockIns, stockOuts, equipment;
    QList<std::pair<QString, QString>> returns;  // return number, its stock-out
    QStringList stockTakes, removedStockTakes;   // handed out; deleted after their posting was refused
    QStringList deletedStockIns, deletedStockOuts;
    QSet<QString> lineDeletedStockIns, lineDeletedStockOuts;
};

// The documents saved during the run that workers may pick to delete or to return against.
class Pool {
public:
    void add(DocumentKind kind, const QString &number)
    {
        QMutexLocker lock(&m_mutex);
        list(kind).append(number);
    }
    void remove(DocumentKind kind, const QString &number)
    {
        QMutexLocker lock(&m_mutex);
        list(kind).removeOne(number);
    }
    QString pick(DocumentKind kind, std::mt19937 &random)
    {
        QMutexLocker lock(&m_mutex);
        const QStringList &l = list(kind);
        return l.isEmpty() ? QString() : l[std::uniform_int_distribution<int>(0, int(l.size()) - 1)(random)];
    }

private:
    QStringList &list(DocumentKind kind) { return kind == DocumentKind::StockIn ? m_stockIns : m_stockOuts; }
    QMutex m_mutex;
    QStringList m_stockIns, m_stockOuts;
};

class Worker {
public:
    Worker(Database &db, Pool &pool, WorkerLog &log, quint32 seed, int index)
        : m_db(db), m_pool(pool), m_log(log), m_random(seed), m_firstAction(index % ActionCount)
    {
    }

    // Every worker starts with each action once, in FirstRound's order from its own place in it, so
    // each one is exercised however slowly the engine lets the worker go (an action that finds
    // nothing to work on yet counts as gone); the rest is drawn at random.
    void runOnce()
    {
        const int action = m_actions < ActionCount ? FirstRound[(m_firstAction + m_actions) % ActionCount] : draw();
        ++m_actions;
        QElapsedTimer timer;
        timer.start();
        const qint64 waitedBefore = m_db.beginWaitMs();
        const auto timed = qScopeGuard([&] {
            m_log.longestMs[action] = std::max(m_log.longestMs[action], timer.elapsed());
            m_log.longestWaitMs[action] = std::max(m_log.longestWaitMs[action], m_db.beginWaitMs() - waitedBefore);
        });
        try {
            perform(action);
        } catch (const RecordGone &) {
            ++m_log.gone[action];  // another worker deleted it first: the user is told so, nothing changed
        } catch (const DbError &e) {
            m_log.errors << QStringLiteral("%1: %2").arg(actionName(action), e.message());
        }
    }

private:
    int draw()
    {
        int total = 0;
        for (int w : Weights)
            total += w;
        int r = std::uniform_int_distribution<int>(0, total - 1)(m_random);
        for (int a = 0; a < ActionCount; ++a) {
            if (r < Weights[a])
                return a;
            r -= Weights[a];
        }
        return SaveStockIn;
    }
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    QDate day() { return FirstDay.addDays(between(0, Days - 1)); }
    DocumentKind stockKind() { return between(0, 1) ? DocumentKind::StockIn : DocumentKind::StockOut; }

    // One to four different items; stock-outs take little, stock-ins bring much, so the stock of
    // an item rarely falls below zero (a stock-out may take it there: the operator confirmed it).
    QList<DocumentLine> lines(int largestQuantity)
    {
        QList<int> items;
        for (int i = 0; i < ItemCount; ++i)
            items << i;
        std::shuffle(items.begin(), items.end(), m_random);
        QList<DocumentLine> result;
        for (int i = 0, n = between(1, 4); i < n; ++i)
            result.append({itemCode(items[i]), between(1, largestQuantity * 100) / 100.0, between(1, 5000) / 100.0});
        return result;
    }

    // A save's result: its number, or a refusal counted, or an engine failure as an error.
    bool counted(int action, const SaveResult &result)
    {
        if (result.saved()) {
            ++m_log.done[action];
            return true;
        }
        if (result.kind == SaveResult::Failed)
            m_log.errors << QStringLiteral("%1: %2 %3").arg(actionName(action), result.message, result.detail);
        else if (result.message == RecordGone::text() || result.message == ReturnSave::notFoundMessage())
            ++m_log.gone[action];
        else
            ++m_log.refused[action];
        return false;
    }

    void perform(int action)
    {
        switch (action) {
        case SaveStockIn: {
            const SaveResult r = StockInSave(m_db).save({day(), Supplier, QStringLiteral("发票"), {}, lines(60)});
            if (counted(action, r)) {
                m_log.stockIns << r.number;
                m_pool.add(DocumentKind::StockIn, r.number);
            }
            break;
        }
        case SaveStockOut: {
            const SaveResult r = StockOutSave(m_db).save({day(), Department, Person, QStringLiteral("领用"), {}, {}, lines(8)});
            if (counted(action, r)) {
                m_log.stockOuts << r.number;
                m_pool.add(DocumentKind::StockOut, r.number);
            }
            break;
        }
        case SaveReturn: saveReturn(); break;
        case SaveEquipment: saveEquipment(); break;
        case DeleteDocument: {
            const DocumentKind kind = stockKind();
            const QString number = m_pool.pick(kind, m_random);
            if (number.isEmpty()) {
                ++m_log.gone[action];  // nothing left to delete
                return;
            }
            DocumentDeletion(m_db).deleteDocument(kind, number);
            ++m_log.done[action];
            m_pool.remove(kind, number);
            (kind == DocumentKind::StockIn ? m_log.deletedStockIns : m_log.deletedStockOuts) << number;
            break;
        }
        case DeleteLine: deleteLine(); break;
        case RebuildLedger:
            StockLedger(m_db).rebuild();
            ++m_log.done[action];
            break;
        case PostStockTake: stockTake(); break;
        }
    }

    // A stock-take of the load's category (its twelve items: small, whatever the store holds):
    // a few items counted near their book quantity, now and then one of them counted again on a
    // second shelf, then posted. Meanwhile the other workers move the stock, so the posting may
    // find an item that would fall below 0; it is refused, and the sheet deleted.
    void stockTake()
    {
        StockTake take(m_db);
        const SaveResult created = take.create({day(), {Category}, QStringLiteral("并发盘点"), false});
        if (!created.saved()) {
            if (created.kind == SaveResult::Failed)
                m_log.errors << QStringLiteral("%1: %2 %3").arg(actionName(PostStockTake), created.message, created.detail);
            else
                ++m_log.refused[PostStockTake];
            return;
        }
        m_log.stockTakes << created.number;
        const RowSet sheet = take.sheet(created.number);
        QList<int> rows;
        for (int r = 0; r < sheet.rowCount(); ++r)
            rows << r;
        std::shuffle(rows.begin(), rows.end(), m_random);
        for (int r : rows.mid(0, between(1, 4))) {
            const QString item = sheet.text(r, QStringLiteral("bgypbh"));
            const double book = sheet.value(r, QStringLiteral("zmsl")).toDouble();
            const double quantity = std::max(0.0, book + between(-300, 300) / 100.0);
            StockTake::Outcome o = take.count(created.number, item, quantity, StockTake::Mode::First);
            if (o.stored() && between(0, 3) == 0)
                o = take.count(created.number, item, between(1, 100) / 100.0, StockTake::Mode::Add);
            if (!o.stored()) {
                m_log.errors << QStringLiteral("%1: count of %2 in %3: %4").arg(actionName(PostStockTake), item, created.number, o.message);
                return;
            }
        }
        const StockTake::Outcome posted = take.post(created.number, false);
        if (posted.stored()) {
            ++m_log.done[PostStockTake];
            return;
        }
        if (posted.message == CommitUnknown::text()) {
            m_log.errors << QStringLiteral("%1: %2 %3").arg(actionName(PostStockTake), created.number, posted.message);
            return;
        }
        ++m_log.refused[PostStockTake];  // stock would fall below 0: recounted another day
        const StockTake::Outcome removed = take.remove(created.number);
        if (!removed.stored()) {
            m_log.errors << QStringLiteral("%1: delete %2: %3").arg(actionName(PostStockTake), created.number, removed.message);
            return;
        }
        m_log.removedStockTakes << created.number;
    }

    // Returns part of one or two lines of a stock-out as the return window would: loaded first,
    // the save then checks the quantities again as they stand.
    void saveReturn()
    {
        const QString stockOut = m_pool.pick(DocumentKind::StockOut, m_random);
        if (stockOut.isEmpty()) {
            ++m_log.gone[SaveReturn];
            return;
        }
        const std::optional<StockOutForReturn> loaded = ReturnSave(m_db).load(stockOut);
        if (!loaded) {
            ++m_log.gone[SaveReturn];
            return;
        }
        QList<int> returnable;
        for (int r = 0; r < loaded->lines.rowCount(); ++r)
            if (loaded->lines.value(r, QStringLiteral("sl")).toDouble() >= 0.01)
                returnable << r;
        if (returnable.isEmpty()) {
            ++m_log.refused[SaveReturn];  // everything came back already: the window has nothing to save
            return;
        }
        std::shuffle(returnable.begin(), returnable.end(), m_random);
        ReturnDocument d{loaded->number, day(), QStringLiteral("退回"), {}, {}};
        for (int r : returnable.mid(0, between(1, 2))) {
            const double current = loaded->lines.value(r, QStringLiteral("sl")).toDouble();
            d.returned.insert(loaded->lines.text(r, QStringLiteral("bgypbh")), std::min(current, between(1, 100) / 100.0));
        }
        const SaveResult r = ReturnSave(m_db).save(d);
        if (counted(SaveReturn, r))
            m_log.returns.append({r.number, stockOut});
    }

    void saveEquipment()
    {
        EquipmentItem item;
        item.name = QStringLiteral("并发设备");
        item.categoryCode = QStringLiteral("01");
        item.subcategoryCode = QStringLiteral("0001");
        item.unitCode = QStringLiteral("01");
        item.purchaseDate = day();
        item.departmentCode = Department;
        item.personCode = Person;
        item.conditionCode = QStringLiteral("01");
        const EquipmentRegistration::Result r = EquipmentRegistration(m_db).saveNew(item, {});
        if (r.saved) {
            ++m_log.done[SaveEquipment];
            m_log.equipment << r.code;
        } else {
            m_log.errors << QStringLiteral("%1: %2").arg(actionName(SaveEquipment), r.message);
        }
    }

    void deleteLine()
    {
        const DocumentKind kind = stockKind();
        const QString number = m_pool.pick(kind, m_random);
        if (number.isEmpty()) {
            ++m_log.gone[DeleteLine];
            return;
        }
        const StockDocumentKind &t = DocumentKinds::of(kind);
        const QStringList items = texts(m_db, QStringLiteral("select bgypbh from %1 where %2 = :n").arg(t.lineTable, t.numberColumn),
                                        {{"n", number}});
        if (items.isEmpty()) {
            ++m_log.gone[DeleteLine];
            return;
        }
        DocumentDeletion(m_db).deleteLine(kind, number, items[between(0, int(items.size()) - 1)]);
        ++m_log.done[DeleteLine];
        (kind == DocumentKind::StockIn ? m_log.lineDeletedStockIns : m_log.lineDeletedStockOuts).insert(number);
    }

    static constexpr std::array<int, ActionCount> FirstRound{SaveStockIn, SaveStockOut, SaveReturn, SaveEquipment,
                                                             DeleteLine, DeleteDocument, RebuildLedger, PostStockTake};
    Database &m_db;
    Pool &m_pool;
    // Where the worker starts in FirstRound: the workers begin at different actions, as people at
    // their desks do, rather than all rebuilding the ledger at the same moment.
    int m_firstAction;
    WorkerLog &m_log;
    std::mt19937 m_random;
    int m_actions = 0;

public:
    int actions() const { return m_actions; }
};

// The numbers and codes in the store before the run: they must all still be there afterwards.
struct Baseline {
    QStringList stockIns, stockOuts, returns, equipment, stockTakes;
};

inline Baseline baselineOf(Database &db)
{
    const auto all = [&](const char *sql) { return texts(db, QString::fromLatin1(sql)); };
    return {all("select rkbh from bgyprkzb"), all("select ckbh from bgypckzb"), all("select thdbh from ckthzb"),
            all("select zcbh from zcb"), all("select pdbh from pdzb")};
}

struct Run {
    QList<WorkerLog> logs;
    qint64 elapsedMs = 0;
    int total(int action) const
    {
        int n = 0;
        for (const WorkerLog &l : logs)
            n += l.done[action];
        return n;
    }
    QStringList errors() const
    {
        QStringList all;
        for (const WorkerLog &l : logs)
            all << l.errors;
        return all;
    }
};

// Runs `connections` workers for `milliseconds` (and each at least until it did every action once), each on its own connection opened in its own
// thread (a connection belongs to the thread that made it). The session must be set before.
inline Run run(const DatabaseConfig &config, int connections, int milliseconds, quint32 seed)
{
    Run result;
    result.logs.resize(connections);
    Pool pool;
    QElapsedTimer timer;
    timer.start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::vector<std::thread> threads;
    for (int i = 0; i < connections; ++i)
        threads.emplace_back([&, i] {
            WorkerLog &log = result.logs[i];
            Database db;
            try {
                db.open(config);
            } catch (const DbError &e) {
                log.errors << QStringLiteral("open: ") + e.message();
                return;
            }
            Worker worker(db, pool, log, seed * 1000 + quint32(i), i);
            while (worker.actions() < ActionCount || std::chrono::steady_clock::now() < deadline)
                worker.runOnce();
        });
    for (std::thread &t : threads)
        t.join();
    result.elapsedMs = timer.elapsed();
    return result;
}

namespace Detail {
// Number → how many times it is expected to be in the store: handed out (or there before) minus deleted.
inline void count(QHash<QString, int> &expected, const QStringList &numbers, int by)
{
    for (const QString &n : numbers)
        expected[n] += by;
}

inline QStringList compareNumbers(const QString &what, const QHash<QString, int> &expected, const QStringList &stored)
{
    QStringList problems;
    QHash<QString, int> present;
    for (const QString &n : stored)
        ++present[n];
    QSet<QString> numbers(stored.begin(), stored.end());
    for (auto it = expected.begin(); it != expected.end(); ++it)
        numbers.insert(it.key());
    for (const QString &n : numbers) {
        const int want = expected.value(n), have = present.value(n);
        if (want < 0 || want > 1)
            problems << QStringLiteral("%1 %2 handed out %3 times more than deleted").arg(what, n).arg(want);
        else if (want != have)
            problems << QStringLiteral("%1 %2: expected %3, stored %4 times").arg(what, n).arg(want).arg(have);
    }
    return problems;
}
}

// Everything that is wrong with the store after a run; empty when it is whole.
inline QStringList check(Database &db, const Baseline &before, const Run &run)
{
    using Detail::count;
    QStringList problems;
    QHash<QString, int> stockIns, stockOuts, stockTakes;
    count(stockIns, before.stockIns, 1);
    count(stockOuts, before.stockOuts, 1);
    count(stockTakes, before.stockTakes, 1);
    QSet<QString> lineDeletedIn, lineDeletedOut, deletedStockOuts;  // stock-outs whose returns went with them
    QHash<QString, QSet<QString>> returnsHandedOut;                  // return number → its stock-outs
    QHash<QString, int> handedOut;                                   // every document number → how often
    QStringList equipment = before.equipment;
    for (const WorkerLog &l : run.logs) {
        count(stockIns, l.stockIns, 1);
        count(stockIns, l.deletedStockIns, -1);
        count(stockOuts, l.stockOuts, 1);
        count(stockOuts, l.deletedStockOuts, -1);
        count(stockTakes, l.stockTakes, 1);
        count(stockTakes, l.removedStockTakes, -1);
        count(handedOut, l.stockIns, 1);
        count(handedOut, l.stockOuts, 1);
        count(handedOut, l.stockTakes, 1);
        lineDeletedIn |= l.lineDeletedStockIns;
        lineDeletedOut |= l.lineDeletedStockOuts;
        deletedStockOuts |= QSet<QString>(l.deletedStockOuts.begin(), l.deletedStockOuts.end());
        for (const auto &[number, stockOut] : l.returns) {
            returnsHandedOut[number].insert(stockOut);
            ++handedOut[number];
        }
        equipment << l.equipment;
    }
    // A number is handed out once, even when its document was deleted before the next save.
    for (auto it = handedOut.cbegin(); it != handedOut.cend(); ++it)
        if (it.value() > 1)
            problems << QStringLiteral("number %1 handed out %2 times").arg(it.key()).arg(it.value());
    const auto all = [&](const char *sql) { return texts(db, QString::fromLatin1(sql)); };
    problems << Detail::compareNumbers(QStringLiteral("stock-in"), stockIns, all("select rkbh from bgyprkzb"));
    problems << Detail::compareNumbers(QStringLiteral("stock-out"), stockOuts, all("select ckbh from bgypckzb"));
    problems << Detail::compareNumbers(QStringLiteral("stock-take"), stockTakes, all("select pdbh from pdzb"));

    // Returns go with their stock-out (deleting one of its lines keeps them), so one handed out
    // may be missing only when its stock-out was deleted.
    const RowSet storedReturns = db.rows(QStringLiteral("select thdbh, ckbh from ckthzb"));
    QHash<QString, QString> returnOf;
    for (int r = 0; r < storedReturns.rowCount(); ++r) {
        const QString number = storedReturns.text(r, QStringLiteral("thdbh"));
        if (returnOf.contains(number))
            problems << QStringLiteral("return %1 stored twice").arg(number);
        returnOf.insert(number, storedReturns.text(r, QStringLiteral("ckbh")));
        if (!before.returns.contains(number) && !returnsHandedOut.value(number).contains(returnOf[number]))
            problems << QStringLiteral("return %1 stored but never handed out for %2").arg(number, returnOf[number]);
    }
    for (const QString &number : before.returns)
        if (!returnOf.contains(number))
            problems << QStringLiteral("return %1 of before the run is gone").arg(number);
    for (const WorkerLog &l : run.logs)
        for (const auto &[number, stockOut] : l.returns)
            if (returnOf.value(number) != stockOut && !deletedStockOuts.contains(stockOut))
                problems << QStringLiteral("return %1 of %2 is gone though its stock-out was not deleted").arg(number, stockOut);

    QHash<QString, int> codes;
    count(codes, equipment, 1);
    problems << Detail::compareNumbers(QStringLiteral("equipment"), codes, all("select zcbh from zcb"));
    for (const QString &code : all("select zcbh from zcb z where not exists (select 1 from zksmb k where k.zcbh = z.zcbh)"))
        if (!before.equipment.contains(code))
            problems << QStringLiteral("equipment %1 without its remark row").arg(code);

    // Whole documents: no line without its header, no return of a stock-out that is gone, no
    // return without lines; a header without lines only where deleting a line left it so.
    for (const char *sql : {"select rkbh from bgyprkmx m where not exists (select 1 from bgyprkzb h where h.rkbh = m.rkbh)",
                            "select ckbh from bgypckmx m where not exists (select 1 from bgypckzb h where h.ckbh = m.ckbh)",
                            "select thdbh from ckthmx m where not exists (select 1 from ckthzb h where h.thdbh = m.thdbh)",
                            "select thdbh from ckthzb h where not exists (select 1 from bgypckzb c where c.ckbh = h.ckbh)",
                            "select thdbh from ckthzb h where not exists (select 1 from ckthmx m where m.thdbh = h.thdbh)",
                            "select pdbh from pdmx m where not exists (select 1 from pdzb h where h.pdbh = m.pdbh)",
                            "select pdbh from pdtz t where not exists (select 1 from pdzb h where h.pdbh = t.pdbh and h.zt = '1')",
                            // a posted count that differs from its book quantity without its adjustment
                            "select m.pdbh from pdmx m join pdzb h on h.pdbh = m.pdbh where h.zt = '1' and m.spsl is not null"
                            " and abs(m.spsl - m.zmsl) >= 0.005 and not exists (select 1 from pdtz t where t.pdbh = m.pdbh and t.bgypbh = m.bgypbh)"})
        for (const QString &n : all(sql))
            problems << QStringLiteral("%1 is not whole (%2)").arg(n, QString::fromLatin1(sql));
    for (const QString &n : all("select rkbh from bgyprkzb h where not exists (select 1 from bgyprkmx m where m.rkbh = h.rkbh)"))
        if (!lineDeletedIn.contains(n) && !before.stockIns.contains(n))
            problems << QStringLiteral("stock-in %1 has no lines").arg(n);
    for (const QString &n : all("select ckbh from bgypckzb h where not exists (select 1 from bgypckmx m where m.ckbh = h.ckbh)"))
        if (!lineDeletedOut.contains(n) && !before.stockOuts.contains(n))
            problems << QStringLiteral("stock-out %1 has no lines").arg(n);

    const LedgerComparison ledger = StockLedger(db).compare();
    for (const LedgerDifference &d : ledger.differences)
        problems << QStringLiteral("stock of %1: stored %2, recomputed %3").arg(d.item).arg(d.stored).arg(d.recomputed);
    return problems;
}

}
