// statistics_bench: the time each page of 统计分析 takes to read its figures on a store (best of
// three runs), for the last year of its stock-outs and for everything from the first to the last;
// then the time to build and draw the charts of 120 months.
//     build/bench/statistics_bench --home /tmp/stat-bench [--category CODE]
#include "core/appsettings.h"
#include "core/database.h"
#include "stock/statistics.h"
#include "stock/statisticscharts.h"
#include <QApplication>
#include <QChart>
#include <QCommandLineParser>
#include <QImage>
#include <QPainter>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>
#include <functional>

namespace {
// Runs work the given number of times and returns the fastest run in milliseconds; rows keeps the
// count from the last run, which is the one printed. With runs at 0 the loop is skipped, 1e18
// comes back and rows is left as it was.
double bestOf(int runs, const std::function<int()> &work, int &rows)
{
    // Starts far above any real time, so the first run always replaces it.
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        rows = work();
        // Nanoseconds divided by 1e6 keep fractions of a millisecond: 2,345,000 ns becomes 2.345
        // ms.
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}
}

int main(int argc, char *argv[])
{
    // Uses the offscreen platform unless one is already set, so the QApplication and the chart
    // drawing work without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Times the pages of 统计分析.");
    parser.addHelpOption();
    parser.addOption({"home", "Program home holding data/karv.db.", "DIR"});
    parser.addOption({"category", "Only this category (bgyplbbh).", "CODE"});
    parser.process(app);
    QTextStream out(stdout), err(stderr);
    AppSettings::setCurrent(parser.value("home"));
    const DatabaseConfig config = AppSettings::current().databaseConfig();
    // Only an existing SQLite file goes on; a server configuration or a missing file ends with
    // exit code 1 before anything is opened.
    if (config.kind != QLatin1String("sqlite") || !QFileInfo(config.file).isFile()) {
        err << "no SQLite data file at " << config.file << Qt::endl;
        return 1;
    }
    try {
        Database db;
        db.open(config);
        const QDate first = db.scalar("select min(cksj) from bgypckzb").toDate();
        const QDate last = db.scalar("select max(cksj) from bgypckzb").toDate();
        // Both dates come from aggregates over the same table, so an empty table leaves both null
        // and invalid; checking first is enough.
        if (!first.isValid()) {
            err << "no stock-outs in the store" << Qt::endl;
            return 1;
        }
        Statistics statistics(db);
        // The first period ends on the last stock-out and starts one day after the same date a
        // year earlier. If the last stock-out falls on the 17th of a month, the period starts on
        // the 18th, so months are cut at both ends.
        const QString category = parser.value("category");
        // A year ending mid-month (cut days at both ends) and the whole store.
        const QList<std::pair<QString, StatisticsFilter>> periods = {
            {"last year", {last.addYears(-1).addDays(1), last, category}},
            {"whole store", {first, last, category}}};
        out << "page            period        rows      ms (best of 3)" << Qt::endl;
        for (const auto &[name, f] : periods) {
            // The lambdas hold f and statistics by reference, which stay alive for this iteration.
            // Each one returns its row count, so bestOf can report it.
            const QList<std::pair<QString, std::function<int()>>> pages = {
                {"部门领用", [&] { return statistics.departments(f).rowCount(); }},
                {"领用趋势", [&] { return statistics.trend(f).rowCount(); }},
                {"物料排行 金额", [&] { return statistics.ranking(f, Statistics::RankBy::Amount).rowCount(); }},
                {"物料排行 数量", [&] { return statistics.ranking(f, Statistics::RankBy::Quantity).rowCount(); }},
                {"库存金额", [&] { return statistics.stockValue(f).rowCount(); }}};
            for (const auto &[page, work] : pages) {
                int rows = 0;
                const double ms = bestOf(3, work, rows);
                // The page is padded to 16 characters, the period to 14 and the rows to 10, all
                // left-aligned. The width goes back to 0 so the time is printed as it is.
                out << qSetFieldWidth(16) << Qt::left << page << qSetFieldWidth(14) << name << qSetFieldWidth(10) << rows
                    << qSetFieldWidth(0) << QString::number(ms, 'f', 1) << Qt::endl;
            }
        }
        // Ten years of months: a new chart, and drawing it at the window's size and at a page's.
        RowSet months({"yf", "ckje", "rkje", "rq", "je"});
        // For i from 0 to 119, the year is 2015 + i/12 and the month is i%12+1. So i=25 gives
        // February 2017 with ckje 1000 + 925%500 = 1425, which keeps the series from being flat.
        for (int i = 0; i < 120; ++i)
            months.append({Statistics::monthLabel(2015 + i / 12, i % 12 + 1), 1000.0 + (i * 37) % 500, 2000.0 + (i * 53) % 900,
                           QDate(2015 + i / 12, i % 12 + 1, 1), 1e5 + i * 1000.0});
        for (const auto &[name, kind] : {std::pair{QStringLiteral("领用趋势"), StatisticsCharts::Kind::Trend},
                                         std::pair{QStringLiteral("库存金额"), StatisticsCharts::Kind::StockValue}}) {
            int none = 0;
            // Each built chart is deleted at once, so only its construction is timed; none takes
            // the unused 0.
            const double built = bestOf(3, [&] { delete StatisticsCharts::build(kind, months, app.font()); return 0; }, none);
            QImage image(1000, 640, QImage::Format_RGB32);
            const double drawn = bestOf(3, [&] {
                // The painter is opened and closed inside each run, so ending the paint is counted
                // in the drawing time.
                QPainter painter(&image);
                StatisticsCharts::paint(painter, QRectF(0, 0, 1000, 640), kind, months, app.font());
                return 0;
            }, none);
            out << qSetFieldWidth(16) << Qt::left << name << qSetFieldWidth(0) << "120 months: chart built in "
                << QString::number(built, 'f', 1) << " ms, laid out and drawn in " << QString::number(drawn, 'f', 1) << " ms" << Qt::endl;
        }
    } catch (const DbError &e) {
        // A DbError from opening or querying the store is printed and ends the run with exit code
        // 1.
        err << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
