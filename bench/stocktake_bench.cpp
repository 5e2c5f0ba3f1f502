// Times a stock-take of every item of a large store, as a storekeeper meets it:
//
//   build/bench/karvel-generate --home DIR --items 10000 --documents 100000 --lines 1000000
//   build/bench/stocktake_bench --home DIR [--runs 5] [--counts 200] [--work FOLDER]
//
// Each run takes a new stock-take of all items and goes through it:
//   snapshot        StockTake::create over every category
//   open the sheet  the window "库存盘点" built, showing the new sheet, painted (and, beside it,
//                   StockTake::sheet alone)
//   differences     after 9/10 of the items are counted (imported, not timed): differences +
//                   uncounted, and the window's 盘点差异 page shown with both lists
//   a count         StockTake::count of an uncounted item (Mode::First), then again on the same
//                   item (Mode::Add), and in the window code + Enter, count + Enter: every one
//                   timed, the median and the worst of all runs
//   posting         StockTake::post of the sheet (never refused: every count is near its book
//                   quantity and never below 0, and nothing else moves the stock meanwhile)
// The others print the median of the runs with the fastest and the slowest.
//
// A data file is copied first (into FOLDER, else a temporary folder) and the copy is what the runs
// change: DIR's store stays as generated. A server database is worked on in place: the stock-takes
// are posted there.
#include "core/appsettings.h"
#include "core/database.h"
#include "core/session.h"
#include "stock/stocktake.h"
#include "stock/stocktakewindow.h"
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

namespace {
QTextStream out(stdout), err(stderr);

double timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// Paints now, as the screen would show it; then lets queued events run.
void paintNow(QWidget *w)
{
    w->repaint();
    QCoreApplication::processEvents();
}

struct Figure {
    QString name;
    std::vector<double> ms;
    double target = 0;  // ms; 0: shown only
    bool worstCounts = false;  // a single action: the worst one is held to the target too
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void printTable(const std::vector<Figure> &figures, int runs)
{
    out << QStringLiteral("\n%1 %2 %3 %4 %5 %6\n")
               .arg("case", -40)
               .arg("n", 5)
               .arg("median ms", 10)
               .arg("min ms", 9)
               .arg("max ms", 9)
               .arg("target", 14);
    for (const Figure &f : figures) {
        const double m = median(f.ms), lo = *std::min_element(f.ms.begin(), f.ms.end()),
                     hi = *std::max_element(f.ms.begin(), f.ms.end());
        QString target;
        if (f.target > 0) {
            const bool met = m < f.target && (!f.worstCounts || hi < f.target);
            target = QStringLiteral("< %1 %2").arg(f.target, 0, 'f', 0).arg(met ? "met" : "MISSED");
        }
        out << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                   .arg(f.name, -40)
                   .arg(int(f.ms.size()), 5)
                   .arg(m, 10, 'f', 1)
                   .arg(lo, 9, 'f', 1)
                   .arg(hi, 9, 'f', 1)
                   .arg(target, 14);
    }
    out << QStringLiteral("(%1 runs; a count's target holds for its median and its worst)\n").arg(runs);
}

[[noreturn]] void fail(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

// The store the runs change: a copy of a data file (with its write-ahead log, when one is left),
// or the server database itself.
DatabaseConfig workingStore(const DatabaseConfig &config, const QString &folder)
{
    if (config.isServer())
        return config;
    if (!QFileInfo::exists(config.file))
        fail(QStringLiteral("no data file at %1").arg(config.file));
    DatabaseConfig copy = config;
    copy.file = folder + QStringLiteral("/stocktake-bench.db");
    for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
        QFile::remove(copy.file + suffix);
        if (QFileInfo::exists(config.file + suffix) && !QFile::copy(config.file + suffix, copy.file + suffix))
            fail(QStringLiteral("cannot copy %1 to %2").arg(config.file + suffix, copy.file + suffix));
    }
    return copy;
}

class Bench {
public:
    Bench(Database &db, int runs, int counts) : m_db(db), m_runs(runs), m_counts(counts) {}

    void run()
    {
        for (int i = 0; i < m_runs; ++i) {
            once(i);
            out << QStringLiteral("run %1: snapshot %2 ms, window %3 ms, differences %4 ms, posting %5 ms\n")
                       .arg(i + 1)
                       .arg(m_snapshot.ms.back(), 0, 'f', 1)
                       .arg(m_window.ms.back(), 0, 'f', 1)
                       .arg(m_differences.ms.back(), 0, 'f', 1)
                       .arg(m_post.ms.back(), 0, 'f', 1)
                << Qt::flush;
        }
        out << QStringLiteral("\nA stock-take of %1 items, %2 of them counted before the differences and the posting "
                              "(%3 adjustments posted per run).\n")
                   .arg(m_items)
                   .arg(m_counted)
                   .arg(m_adjusted);
        printTable({m_snapshot, m_sheet, m_window, m_import, m_differences, m_windowDifferences, m_countFirst, m_countAdd,
                    m_windowCode, m_windowCount, m_post},
                   m_runs);
    }

private:
    void once(int run)
    {
        StockTake take(m_db);
        QString number;
        m_snapshot.ms.push_back(timed([&] {
            const SaveResult r = take.create({QDate::currentDate(), {}, QStringLiteral("stocktake_bench"), false});
            if (!r.saved())
                fail(QStringLiteral("create: %1 %2").arg(r.message, r.detail));
            number = r.number;
        }));
        m_sheet.ms.push_back(timed([&] { take.sheet(number); }));

        // The window opens on the newest stock-take: the one just made.
        std::unique_ptr<StockTakeWindow> window;
        m_window.ms.push_back(timed([&] {
            window = std::make_unique<StockTakeWindow>(m_db);
            window->choose(number);
            window->show();
            paintNow(window.get());
        }));
        if (window->current() != number)
            fail(QStringLiteral("the window shows %1, not %2").arg(window->current(), number));

        // Nine items in ten counted near their book quantity, never below 0; the rest kept for the
        // single counts below.
        const RowSet sheet = take.sheet(number);
        m_items = sheet.rowCount();
        std::vector<int> order(size_t(sheet.rowCount()));
        for (int r = 0; r < sheet.rowCount(); ++r)
            order[size_t(r)] = r;
        std::mt19937 random(quint32(run + 1));
        std::shuffle(order.begin(), order.end(), random);
        const int counted = sheet.rowCount() * 9 / 10;
        QList<CountLine> counts;
        for (int i = 0; i < counted; ++i) {
            const int r = order[size_t(i)];
            const double book = sheet.value(r, "zmsl").toDouble();
            const int change = std::uniform_int_distribution<int>(-2, 2)(random);
            counts.append({sheet.text(r, "bgypbh"), std::max(0.0, book + change)});
        }
        m_import.ms.push_back(timed([&] {
            const StockTake::Outcome o = take.importCounts(number, counts, StockTake::Mode::Replace);
            if (!o.stored())
                fail(QStringLiteral("import: %1").arg(o.message));
        }));
        m_counted = counted;

        m_differences.ms.push_back(timed([&] {
            take.differences(number);
            take.uncounted(number);
        }));
        auto *tabs = window->findChild<QTabWidget *>("PageControl1");
        m_windowDifferences.ms.push_back(timed([&] {
            tabs->setCurrentIndex(1);
            paintNow(window.get());
        }));
        tabs->setCurrentIndex(0);

        // Single counts of items not counted yet: a first count, then a second one added to it.
        struct Item {
            QString code;
            double book;
        };
        int next = counted;
        const auto uncountedItem = [&] {
            if (next >= sheet.rowCount())
                fail(QStringLiteral("too few items for the counts"));
            const int r = order[size_t(next++)];
            return Item{sheet.text(r, "bgypbh"), std::max(0.0, sheet.value(r, "zmsl").toDouble())};
        };
        for (int i = 0; i < m_counts / 2; ++i) {
            const Item it = uncountedItem();
            const QString &item = it.code;
            const double book = it.book;
            for (const StockTake::Mode mode : {StockTake::Mode::First, StockTake::Mode::Add}) {
                const double quantity = mode == StockTake::Mode::First ? book : 0.5;
                StockTake::Outcome o;
                (mode == StockTake::Mode::First ? m_countFirst : m_countAdd).ms.push_back(timed([&] {
                    o = take.count(number, item, quantity, mode);
                }));
                if (!o.stored())
                    fail(QStringLiteral("count of %1: %2").arg(item, o.message));
            }
        }
        // The scanner's way in the window: code + Enter finds the row, count + Enter stores it.
        auto *code = window->findChild<QLineEdit *>("bh");
        auto *count = window->findChild<QLineEdit *>("spsl");
        auto *found = window->findChild<QLabel *>("wpxx");
        for (int i = 0; i < m_counts / 4; ++i) {
            const Item it = uncountedItem();
            const QString &item = it.code;
            const double book = it.book;
            m_windowCode.ms.push_back(timed([&] {
                code->setText(item);
                emit code->returnPressed();
            }));
            if (found->text().isEmpty())
                fail(QStringLiteral("the window did not find %1").arg(item));
            m_windowCount.ms.push_back(timed([&] {
                count->setText(QString::number(book, 'f', 2));
                emit count->returnPressed();
            }));
            if (!found->text().isEmpty())
                fail(QStringLiteral("the window did not store the count of %1").arg(item));
        }
        window.reset();

        m_adjusted = int(take.differences(number).rowCount());
        m_post.ms.push_back(timed([&] {
            const StockTake::Outcome o = take.post(number, false);
            if (!o.stored())
                fail(QStringLiteral("post: %1").arg(o.message));
        }));
    }

    Database &m_db;
    const int m_runs, m_counts;
    int m_items = 0, m_counted = 0, m_adjusted = 0;
    Figure m_snapshot{QStringLiteral("snapshot (create)"), {}, 1000};
    Figure m_sheet{QStringLiteral("  sheet() alone"), {}};
    Figure m_window{QStringLiteral("open the sheet (window shown)"), {}, 1000};
    Figure m_import{QStringLiteral("  import of the counts (setup)"), {}};
    Figure m_differences{QStringLiteral("differences + uncounted"), {}, 1000};
    Figure m_windowDifferences{QStringLiteral("  window: differences page shown"), {}, 1000};
    Figure m_countFirst{QStringLiteral("a count, first (count First)"), {}, 50, true};
    Figure m_countAdd{QStringLiteral("a count, added (count Add)"), {}, 50, true};
    Figure m_windowCode{QStringLiteral("  window: code + Enter"), {}, 50, true};
    Figure m_windowCount{QStringLiteral("  window: count + Enter"), {}, 50, true};
    Figure m_post{QStringLiteral("posting (post)"), {}, 1000};
};
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QFont font = QApplication::font();
    font.setFamilies({"Noto Sans CJK SC", "WenQuanYi Zen Hei", "WenQuanYi Micro Hei"});
    QApplication::setFont(font);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times a stock-take of every item of a store."));
    parser.addHelpOption();
    parser.addOption({"home", "Program home whose store is timed (made by karvel --init, filled by karvel-generate).", "DIR"});
    parser.addOption({"runs", "Stock-takes taken, counted and posted.", "N", "5"});
    parser.addOption({"counts", "Single counts timed per run.", "N", "200"});
    parser.addOption({"work", "Folder for the copy of the data file (default: a temporary folder).", "FOLDER"});
    parser.process(app);
    bool runsOk = false, countsOk = false;
    const int runs = parser.value("runs").toInt(&runsOk), counts = parser.value("counts").toInt(&countsOk);
    if (!parser.isSet("home") || !runsOk || runs < 1 || runs > 100 || !countsOk || counts < 4 || counts > 10000) {
        err << "usage: stocktake_bench --home DIR [--runs 1..100] [--counts 4..10000] [--work FOLDER]" << Qt::endl;
        return 2;
    }
    AppSettings::setCurrent(parser.value("home"));
    session().pubczybh = QStringLiteral("0001");
    session().pubsydwbh = QStringLiteral("00000000");

    QTemporaryDir temporary;
    const QString folder = parser.isSet("work") ? parser.value("work") : temporary.path();
    try {
        QElapsedTimer copying;
        copying.start();
        const DatabaseConfig config = workingStore(AppSettings::current().databaseConfig(), folder);
        out << "store: " << AppSettings::describe(config);
        if (!config.isServer())
            out << " (a copy, made in " << copying.elapsed() << " ms)";
        out << Qt::endl;
        Database db;
        db.open(config);
        db.useWriteAheadLog();  // as the program runs a file it accepted; a server ignores it
        Bench(db, runs, counts).run();
    } catch (const DbError &e) {
        err << "stocktake_bench: " << e.message() << Qt::endl;
        return 1;
    } catch (const std::exception &e) {
        err << "stocktake_bench: " << e.what() << Qt::endl;
        return 1;
    }
    return 0;
}
