// Times the purchase suggestions over a large store, as the page "采购建议" meets them:
//
//   build/bench/karvel-generate --home DIR --items 10000 --documents 10000 --lines 1000000
//   build/bench/purchasesuggestions_bench --home DIR [--runs 5] [--days 30] [--category CODE]
//
// "Today" is the date of the store's latest stock-out, so the 90 days of use are full ones. Each run
// times PurchaseSuggestions::run alone and the page's 查询 (the run, the grid filled and painted);
// printed: the median with the fastest and the slowest, and how many items and groups were listed.
#include "core/appsettings.h"
#include "core/database.h"
#include "core/session.h"
#include "stock/purchasesuggestions.h"
#include "stock/purchasesuggestionspage.h"
#include "widgets/datagrid.h"
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSpinBox>
#include <QTextStream>
#include <algorithm>
#include <functional>

namespace {
QTextStream out(stdout), err(stderr);

double timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

void report(const QString &what, QList<double> times)
{
    std::sort(times.begin(), times.end());
    out << what.leftJustified(34) << QStringLiteral("median %1 ms (%2 … %3)")
                                         .arg(times[times.size() / 2], 0, 'f', 1)
                                         .arg(times.first(), 0, 'f', 1)
                                         .arg(times.last(), 0, 'f', 1)
        << Qt::endl;
}
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"home", "Program home whose store is timed (made by karvel --init, filled by karvel-generate).", "DIR"});
    parser.addOption({"runs", "Runs of each measurement (1..100, default 5).", "N", "5"});
    parser.addOption({"days", "Days ahead (1..365, default 30).", "N", "30"});
    parser.addOption({"category", "Only this category (default: all).", "CODE"});
    parser.process(app);
    bool runsOk = false, daysOk = false;
    const int runs = parser.value("runs").toInt(&runsOk), days = parser.value("days").toInt(&daysOk);
    if (!parser.isSet("home") || !runsOk || runs < 1 || runs > 100 || !daysOk || days < 1
        || days > PurchaseSuggestions::MaxDays) {
        err << "usage: purchasesuggestions_bench --home DIR [--runs 1..100] [--days 1..365] [--category CODE]" << Qt::endl;
        return 2;
    }
    const QString category = parser.value("category").left(20);
    try {
        AppSettings::setCurrent(parser.value("home"));
        DatabaseConfig config = AppSettings::current().databaseConfig();
        config.readOnly = !config.isServer();  // only read: the generated store stays as it is
        Database db;
        db.open(config);
        out << "store: " << AppSettings::describe(config) << Qt::endl;
        const QDate today = db.scalar(QStringLiteral("select max(cksj) from bgypckzb")).toDate();
        if (!today.isValid()) {
            err << "the store has no stock-outs" << Qt::endl;
            return 1;
        }
        out << "today: " << today.toString(Qt::ISODate) << ", days: " << days << Qt::endl;

        PurchaseSuggestions suggestions(db);
        RowSet rows;
        QList<double> logic;
        for (int i = 0; i < runs; ++i)
            logic << timed([&] { rows = suggestions.run(days, category, today); });
        const PurchaseSuggestions::Totals totals = PurchaseSuggestions::totals(rows);
        out << "listed: " << totals.items << " items in " << rows.rowCount() - totals.items << " supplier groups" << Qt::endl;
        report(QStringLiteral("PurchaseSuggestions::run"), logic);

        // The page asks the clock for today: on a generated store that is after its last document,
        // so the page's own numbers differ; what is timed is the same work.
        PurchaseSuggestionsPage page(db);
        page.setCategory(category);
        page.findChild<QSpinBox *>("daysEdit")->setValue(days);
        page.resize(1300, 700);
        page.show();
        QList<double> shown;
        for (int i = 0; i < runs; ++i)
            shown << timed([&] {
                page.query();
                page.repaint();
                QCoreApplication::processEvents();
            });
        report(QStringLiteral("page 查询 (run, grid, paint)"), shown);
    } catch (const DbError &e) {
        err << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
