// Times the window "操作日志" over a month of a busy store:
//
//   build/bench/operationlog_bench [--entries 50000] [--runs 5]
//
// A new data file is filled with the entries through OperationLog::append, a few thousand to a
// transaction, all of them in this month. Then, each the median of the runs:
//   query           OperationLogQuery::entries for the month, the rows read whole
//   lists           the operators, commands and actions present, for the filter lists
//   open the window the window built (lists, query, grid filled), shown and painted   (target < 500 ms)
//   check           LogChain::check of the whole log
// Run it offscreen (it sets QT_QPA_PLATFORM=offscreen unless told otherwise).
#include "admin/operationlogquery.h"
#include "admin/operationlogwindow.h"
#include "core/appsettings.h"
#include "core/database.h"
#include "core/logchain.h"
#include "core/operationlog.h"
#include "core/passwords.h"
#include "core/schema.h"
#include "core/session.h"
#include "widgets/datagrid.h"
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <vector>

namespace {
QTextStream out(stdout), err(stderr);

double median(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Entries of the kinds a store writes all day, each with a summary of a usual length.
void fill(Database &db, int entries)
{
    const QStringList operators = {"0001", "0002", "0003", "0004", "0005", "0006"};
    const QStringList commands = {"物料入库登记", "物料出库登记", "物料出库退回", "物料信息", "设备登记", "库存盘点", "登录"};
    const QStringList actions = {"新增", "修改", "删除", "过账", "登录"};
    constexpr int perTransaction = 5000;
    for (int done = 0; done < entries;) {
        Transaction tx(db);
        for (int i = 0; i < perTransaction && done < entries; ++i, ++done) {
            session().pubczybh = operators[done % operators.size()];
            OperationLog::append(db, {commands[done % commands.size()], actions[done % actions.size()],
                                      QStringLiteral("C2024%1").arg(done, 8, 10, QLatin1Char('0')),
                                      QStringLiteral("出库 %1 行，合计数量 %2，金额 %3；领用部门：办公室；领用人：张三")
                                          .arg(done % 40 + 1)
                                          .arg(OperationLog::quantity(done % 97 * 1.5))
                                          .arg(OperationLog::amount(done % 89 * 12.34))});
        }
        tx.commit();
    }
}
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
    parser.setApplicationDescription(QStringLiteral("Times the operation log window over a month of entries."));
    parser.addHelpOption();
    parser.addOption({"entries", "Entries in the log.", "N", "50000"});
    parser.addOption({"runs", "Runs per figure.", "N", "5"});
    parser.process(app);
    bool entriesOk = false, runsOk = false;
    const int entries = parser.value("entries").toInt(&entriesOk), runs = parser.value("runs").toInt(&runsOk);
    if (!entriesOk || entries < 1 || entries > 10000000 || !runsOk || runs < 1 || runs > 100) {
        err << "usage: operationlog_bench [--entries 1..10000000] [--runs 1..100]" << Qt::endl;
        return 2;
    }

    try {
        QTemporaryDir home;
        Passwords::useMinimumCostForTests();
        AppSettings::setCurrent(home.path());
        const QString file = home.path() + "/data/karv.db";
        DataFile::create(file, AppSettings::current().initialPassword());
        Database db;
        DatabaseConfig config;
        config.file = file;
        db.open(config);
        db.useWriteAheadLog();

        QElapsedTimer timer;
        timer.start();
        fill(db, entries);
        out << "Appended " << entries << " entries in " << timer.elapsed() << " ms.\n\n";
        session().pubczybh = QStringLiteral("0001");

        const QDate today = QDate::currentDate();
        LogFilter month;
        month.from = today.addDays(1 - today.day());
        month.to = today;
        OperationLogQuery query(db);
        int shown = 0;
        const double queried = median(runs, [&] { shown = query.entries(month).rowCount(); });
        const double lists = median(runs, [&] { query.choices({}); });
        const double opened = median(runs, [&] {
            OperationLogWindow window(db);
            window.show();
            window.repaint();
            QCoreApplication::processEvents();
            shown = window.grid()->rows().rowCount();
        });
        LogChain::Result check;
        const double checked = median(1, [&] { check = LogChain::check(db); });

        out << "Entries shown: " << shown << " (" << runs << " runs, median ms)\n";
        out << QStringLiteral("  query (rows read)        %1\n").arg(queried, 8, 'f', 1);
        out << QStringLiteral("  filter lists             %1\n").arg(lists, 8, 'f', 1);
        out << QStringLiteral("  open the window          %1   target < 500 %2\n").arg(opened, 8, 'f', 1).arg(opened < 500 ? "met" : "MISSED");
        out << QStringLiteral("  check of the chain       %1   %2\n").arg(checked, 8, 'f', 1).arg(check.message());
    } catch (const DbError &e) {
        err << "operationlog_bench: " << e.message() << Qt::endl;
        return 1;
    } catch (const std::exception &e) {
        err << "operationlog_bench: " << e.what() << Qt::endl;
        return 1;
    }
    return 0;
}
