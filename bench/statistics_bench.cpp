// statistics_bench: the time each page of 统计分析 takes to read its figures on a store (best of
// three runs), for the last year of its stock-outs and for everything from the first to the last.
//     build/bench/statistics_bench --home /tmp/stat-bench [--category CODE]
#include "core/appsettings.h"
#include "core/database.h"
#include "stock/statistics.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>
#include <functional>

namespace {
double bestOf(int runs, const std::function<int()> &work, int &rows)
{
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        rows = work();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Times the pages of 统计分析.");
    parser.addHelpOption();
    parser.addOption({"home", "Program home holding data/karv.db.", "DIR"});
    parser.addOption({"category", "Only this category (bgyplbbh).", "CODE"});
    parser.process(app);
    QTextStream out(stdout), err(stderr);
    AppSettings::setCurrent(parser.value("home"));
    const DatabaseConfig config = AppSettings::current().databaseConfig();
    if (config.kind != QLatin1String("sqlite") || !QFileInfo(config.file).isFile()) {
        err << "no SQLite data file at " << config.file << Qt::endl;
        return 1;
    }
    try {
        Database db;
        db.open(config);
        const QDate first = db.scalar("select min(cksj) from bgypckzb").toDate();
        const QDate last = db.scalar("select max(cksj) from bgypckzb").toDate();
        if (!first.isValid()) {
            err << "no stock-outs in the store" << Qt::endl;
            return 1;
        }
        Statistics statistics(db);
        const QString category = parser.value("category");
        // A year ending mid-month (cut days at both ends) and the whole store.
        const QList<std::pair<QString, StatisticsFilter>> periods = {
            {"last year", {last.addYears(-1).addDays(1), last, category}},
            {"whole store", {first, last, category}}};
        out << "page            period        rows      ms (best of 3)" << Qt::endl;
        for (const auto &[name, f] : periods) {
            const QList<std::pair<QString, std::function<int()>>> pages = {
                {"部门领用", [&] { return statistics.departments(f).rowCount(); }},
                {"领用趋势", [&] { return statistics.trend(f).rowCount(); }},
                {"物料排行 金额", [&] { return statistics.ranking(f, Statistics::RankBy::Amount).rowCount(); }},
                {"物料排行 数量", [&] { return statistics.ranking(f, Statistics::RankBy::Quantity).rowCount(); }},
                {"库存金额", [&] { return statistics.stockValue(f).rowCount(); }}};
            for (const auto &[page, work] : pages) {
                int rows = 0;
                const double ms = bestOf(3, work, rows);
                out << qSetFieldWidth(16) << Qt::left << page << qSetFieldWidth(14) << name << qSetFieldWidth(10) << rows
                    << qSetFieldWidth(0) << QString::number(ms, 'f', 1) << Qt::endl;
            }
        }
    } catch (const DbError &e) {
        err << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
