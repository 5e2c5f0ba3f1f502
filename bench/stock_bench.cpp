// Times the stock logic on a large store against the same SQL run straight through SQLite's C API
// on the same file: what our layers (Qt SQL, row sets, the save rules) cost on top of the engine.
//
//   build/bench/karvel-generate --home DIR --items 10000 --documents 100000 --lines 1000000
//   build/bench/stock_bench --home DIR
//
// Each case prints the median of 5 runs of each side, run in turns (after one run of each that is not
// counted, so both sides find the file in the page cache): "name: karvel X ms, raw Y ms, ratio R".
//
// The raw side runs the very SqlStatement text and values the logic builds (a QDate binds as its ISO
// text, as Qt's SQLite driver does) and steps through every row reading every column. Where the
// logic runs several statements (the recomputation, the save), the raw side runs the same statements
// in the same order inside one transaction, each prepared once and reused per row, as the logic
// does too. The save case adds a 100-line stock-out dated 2024-06-15 on every run, both
// sides: the store grows by 12 documents per benchmark run (documents dated 2024-06-15 are not in
// any other case's period but the comprehensive query's year).
#include "core/appsettings.h"
#include "core/database.h"
#include "core/decimals.h"
#include "core/session.h"
#include "stock/documentnumbers.h"
#include "stock/documentqueries.h"
#include "stock/ledgerlist.h"
#include "stock/movementstatement.h"
#include "stock/stockledger.h"
#include "stock/stockoutsave.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>
#include <sqlite3.h>
#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
constexpr int Runs = 5;
QTextStream out(stdout), err(stderr);

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// The two sides run in turns (karvel, raw, karvel, raw …), so a change of the machine's load
// meanwhile falls on both alike.
void report(const QString &name, const std::function<void()> &karvel, const std::function<void()> &raw)
{
    karvel();  // not counted: fills the page cache and the engine's caches for both sides alike
    raw();
    std::vector<double> k, r;
    for (int i = 0; i < Runs; ++i) {
        k.push_back(timed(karvel));
        r.push_back(timed(raw));
    }
    const double km = median(k), rm = median(r);
    out << QStringLiteral("%1: karvel %2 ms, raw %3 ms, ratio %4")
               .arg(name).arg(km, 0, 'f', 1).arg(rm, 0, 'f', 1).arg(rm > 0 ? km / rm : 0, 0, 'f', 2)
        << Qt::endl;
}

// One prepared statement of the C API, finalised on scope exit.
class Raw {
public:
    Raw(sqlite3 *db, const QString &sql) : m_db(db)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Raw() { sqlite3_finalize(m_stmt); }
    Raw(const Raw &) = delete;
    Raw &operator=(const Raw &) = delete;

    // Binds every ":name" from values, as Database::exec does through Qt's driver.
    Raw &bind(const QVariantMap &values)
    {
        sqlite3_reset(m_stmt);
        for (int i = 1; i <= sqlite3_bind_parameter_count(m_stmt); ++i) {
            const QString name = QString::fromUtf8(sqlite3_bind_parameter_name(m_stmt, i)).mid(1);
            const QVariant v = values.value(name);
            int rc = SQLITE_OK;
            switch (v.typeId()) {
            case QMetaType::QDate: {
                const QByteArray iso = v.toDate().toString(Qt::ISODate).toUtf8();
                rc = sqlite3_bind_text(m_stmt, i, iso.constData(), int(iso.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::Int:
            case QMetaType::LongLong:
                rc = sqlite3_bind_int64(m_stmt, i, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(m_stmt, i, v.toDouble());
                break;
            default:
                if (v.isNull()) {
                    rc = sqlite3_bind_null(m_stmt, i);
                } else {
                    const QByteArray text = v.toString().toUtf8();
                    rc = sqlite3_bind_text(m_stmt, i, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                }
            }
            if (rc != SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(m_db));
        }
        return *this;
    }
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        return rc == SQLITE_ROW;
    }
    void run() { while (step()) {} }
    // Steps through every row reading every column; returns a checksum so nothing is optimised away.
    double readAll()
    {
        double sum = 0;
        const int columns = sqlite3_column_count(m_stmt);
        while (step())
            for (int c = 0; c < columns; ++c)
                switch (sqlite3_column_type(m_stmt, c)) {
                case SQLITE_INTEGER: sum += double(sqlite3_column_int64(m_stmt, c)); break;
                case SQLITE_FLOAT: sum += sqlite3_column_double(m_stmt, c); break;
                case SQLITE_NULL: break;
                default: sum += sqlite3_column_bytes(m_stmt, c) + (sqlite3_column_text(m_stmt, c) ? 0 : 1);
                }
        return sum;
    }
    sqlite3_stmt *handle() const { return m_stmt; }
    std::string text(int c) const { return reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, c)); }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

void rawExec(sqlite3 *db, const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "error";
        sqlite3_free(message);
        throw std::runtime_error(text);
    }
}

double sink = 0;  // where the raw sides leave their checksums

void statementCase(const QString &name, sqlite3 *raw, const SqlStatement &statement, const std::function<void()> &karvel)
{
    report(name, karvel, [&] {
        Raw q(raw, statement.text);
        sink += q.bind(statement.values).readAll();
    });
}

// The ledger's recomputation as StockLedger::rebuild runs it: both sums, then the ledger replaced.
void rawRebuild(sqlite3 *db)
{
    rawExec(db, "begin immediate");
    std::map<std::string, double> stock;
    {
        Raw in(db, "select m.bgypbh, sum(m.sl) from bgyprkmx m join bgyprkzb h on h.rkbh = m.rkbh group by m.bgypbh");
        while (in.step())
            stock[in.text(0)] += sqlite3_column_double(in.handle(), 1);
        Raw out(db, "select m.bgypbh, sum(m.sl) from bgypckmx m join bgypckzb h on h.ckbh = m.ckbh group by m.bgypbh");
        while (out.step())
            stock[out.text(0)] -= sqlite3_column_double(out.handle(), 1);
    }
    rawExec(db, "delete from bgypkcb");
    Raw insert(db, "insert into bgypkcb (bgypbh, kcsl, sydwbh) values (:b, :k, '00000000')");
    for (const auto &[item, quantity] : stock)
        insert.bind({{"b", QString::fromStdString(item)}, {"k", Decimals::stored(quantity)}}).run();
    rawExec(db, "commit");
}

// The stock-out save as StockOutSave runs it: the number (its record taken, the date's numbers read,
// the record raised), the header, the department, person and items checked, the lines and the
// stock rows (insert, or read and update), all in one transaction.
void rawStockOut(sqlite3 *db, const StockOutDocument &d)
{
    rawExec(db, "begin immediate");
    Raw issued(db, "insert into djbhb (djlx, rq, zdlsh) values (:k, :d, -1) "
                   "on conflict (djlx, rq) do update set zdlsh = djbhb.zdlsh returning zdlsh");
    issued.bind({{"k", QStringLiteral("C")}, {"d", d.date}}).step();
    int largest = sqlite3_column_int(issued.handle(), 0);
    issued.run();
    {
        Raw numbers(db, "select ckbh from bgypckzb where cksj = :d");
        numbers.bind({{"d", d.date}});
        while (numbers.step())
            largest = std::max(largest, DocumentNumbers::sequenceOf(QString::fromStdString(numbers.text(0))));
    }
    Raw(db, "update djbhb set zdlsh = :s where djlx = :k and rq = :d")
        .bind({{"s", largest + 1}, {"k", QStringLiteral("C")}, {"d", d.date}})
        .run();
    const QString number = DocumentNumbers::format(DocumentKind::StockOut, d.date, session().pubsydwjc, largest + 1);
    Raw(db, "insert into bgypckzb (ckbh, cksj, sydwbh, sybmbh, lyrbh, syrbh, czybh, bz, scdbh, sy) "
            "values (:n, :d, :u, :m, :p, :p, :o, :b, :s, :y)")
        .bind({{"n", number}, {"d", d.date}, {"u", session().pubsydwbh}, {"m", d.department}, {"p", d.person},
               {"o", session().pubczybh}, {"b", d.remark}, {"s", d.productionOrder}, {"y", d.reason}})
        .run();
    if (!Raw(db, "select sybmbh from sybmb where sybmbh = :c").bind({{"c", d.department}}).step()
        || !Raw(db, "select syrbh from syrb where syrbh = :c").bind({{"c", d.person}}).step())
        throw std::runtime_error("department or person gone");
    QList<DocumentLine> byItem = d.lines;
    std::sort(byItem.begin(), byItem.end(), [](const DocumentLine &a, const DocumentLine &b) { return a.item < b.item; });
    Raw exists(db, "select bgypbh from bgypb where bgypbh = :c");
    for (const DocumentLine &line : byItem)
        if (!exists.bind({{"c", line.item}}).step())
            throw std::runtime_error("item gone");
    Raw insertLine(db, "insert into bgypckmx (ckbh, bgypbh, sl, dj, je, lysl, thsl) values (:n, :b, :q, :p, :a, :q, 0)");
    for (const DocumentLine &line : d.lines)
        insertLine.bind({{"n", number}, {"b", line.item}, {"q", line.quantity}, {"p", line.price},
                         {"a", StockArithmetic::amount(line.quantity, line.price)}})
            .run();
    Raw newRow(db, "insert into bgypkcb (bgypbh, kcsl, sydwbh) values (:b, :k, :u) on conflict (bgypbh) do nothing");
    Raw current(db, "select kcsl from bgypkcb where bgypbh = :b");
    Raw update(db, "update bgypkcb set kcsl = :k where bgypbh = :b");
    for (const DocumentLine &line : byItem) {
        newRow.bind({{"b", line.item}, {"k", -line.quantity}, {"u", session().pubsydwbh}}).run();
        if (sqlite3_changes(db) == 1)
            continue;
        current.bind({{"b", line.item}}).step();
        const double kcsl = sqlite3_column_double(current.handle(), 0);
        update.bind({{"b", line.item}, {"k", Decimals::stored(kcsl - line.quantity)}}).run();
        if (sqlite3_changes(db) != 1)
            throw std::runtime_error("stock row gone");
    }
    rawExec(db, "commit");
}
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times the stock logic against SQLite's C API on a generated store."));
    parser.addHelpOption();
    parser.addOption({"home", "Program home whose data file karvel-generate filled.", "DIR"});
    parser.process(app);
    if (!parser.isSet("home")) {
        err << "usage: stock_bench --home DIR" << Qt::endl;
        return 2;
    }
    AppSettings::setCurrent(parser.value("home"));
    const DatabaseConfig config = AppSettings::current().databaseConfig();
    if (config.kind != QLatin1String("sqlite") || !QFileInfo(config.file).isFile()) {
        err << "no SQLite data file at " << config.file << Qt::endl;
        return 1;
    }
    Session &s = session();
    s.pubczybh = "0001";
    s.pubsydwbh = "00000000";
    s.pubsydwjc = QString();

    sqlite3 *raw = nullptr;
    try {
        Database db;
        db.open(config);
        db.useWriteAheadLog();
        if (sqlite3_open_v2(config.file.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error(raw ? sqlite3_errmsg(raw) : "cannot open");
        sqlite3_busy_timeout(raw, 5000);

        const QDate yearStart(2024, 1, 1), yearEnd(2024, 12, 31);
        MovementStatement movement(db);
        // The statement as 物料综合查询 reads it (the monthly totals, the lines of cut months only),
        // beside the statement from every line that it replaced; each against the C API running its SQL.
        statementCase(QStringLiteral("comprehensive query 2024, from every line"), raw, movement.statement(yearStart, yearEnd),
                      [&] { sink += movement.run(movement.statement(yearStart, yearEnd)).rowCount(); });
        statementCase(QStringLiteral("comprehensive query 2024, monthly totals"), raw, movement.fromTotals(yearStart, yearEnd),
                      [&] { sink += movement.run(yearStart, yearEnd).rowCount(); });
        const QDate cutStart(2024, 2, 10), cutEnd(2024, 11, 20);
        statementCase(QStringLiteral("comprehensive query 2024-02-10..11-20, from every line"), raw, movement.statement(cutStart, cutEnd),
                      [&] { sink += movement.run(movement.statement(cutStart, cutEnd)).rowCount(); });
        statementCase(QStringLiteral("comprehensive query 2024-02-10..11-20, monthly totals"), raw, movement.fromTotals(cutStart, cutEnd),
                      [&] { sink += movement.run(cutStart, cutEnd).rowCount(); });

        DocumentQueries stockOuts(db, DocumentKind::StockOut);
        for (const auto &[name, summary] : {std::pair{QStringLiteral("stock-out query June 2024, 明细数据"), 0},
                                             std::pair{QStringLiteral("stock-out query June 2024, 部门汇总"), 2}}) {
            QueryFilter filter;
            filter.from = QDate(2024, 6, 1);
            filter.to = QDate(2024, 6, 30);
            filter.summary = summary;
            statementCase(name, raw, stockOuts.statement(filter), [&] { sink += stockOuts.run(filter).rowCount(); });
        }

        statementCase(QStringLiteral("ledger list, all items"), raw,
                      LedgerList::statement(LedgerList::AllCategories, LedgerList::Situation::All),
                      [&] { sink += LedgerList::stock(db, LedgerList::AllCategories, LedgerList::Situation::All).rowCount(); });

        report(QStringLiteral("recomputation"), [&] { StockLedger(db).rebuild(); }, [&] { rawRebuild(raw); });

        // A 100-line stock-out: every hundredth item, quantities 1 to 5, priced as the item's code.
        StockOutDocument document{QDate(2024, 6, 15), "01", "0001", QStringLiteral("日常领用"), {}, {}, {}};
        {
            QSqlQuery q = db.exec(QStringLiteral("select bgypbh from bgypb where zt <> '9' order by bgypbh"));
            for (int i = 0; q.next() && document.lines.size() < 100; ++i)
                if (i % 97 == 0)
                    document.lines.append({q.value(0).toString(), double(1 + document.lines.size() % 5), 2.5});
        }
        if (document.lines.size() < 100) {
            err << "the store holds too few items for the save case" << Qt::endl;
        } else {
            report(QStringLiteral("save 100-line stock-out"),
                   [&] {
                       if (!StockOutSave(db).save(document).saved())
                           throw std::runtime_error("stock-out not saved");
                   },
                   [&] { rawStockOut(raw, document); });
        }
    } catch (const DbError &e) {
        err << "failed: " << e.message() << Qt::endl;
        sqlite3_close(raw);
        return 1;
    } catch (const std::exception &e) {
        err << "failed: " << e.what() << Qt::endl;
        sqlite3_close(raw);
        return 1;
    }
    sqlite3_close(raw);
    return sink == -1 ? 3 : 0;  // sink read, so no checksum is optimised away
}
