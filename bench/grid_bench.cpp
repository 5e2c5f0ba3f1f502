// Measures the data grid at scale, with a data generator.
//
// First case: a 100,000-row result (text codes, Chinese names, numbers, and amounts that the driver hands
// over as text, as PostgreSQL NUMERIC does in high-precision mode): reading it into rows, opening it
// in the grid (rows set, columns fitted, first paint), sorting by a number column and by a text
// column, and scrolling to the end.
//
// Second case: the item list "物料信息" over 10,000 items against a bare QTableView over the same SQL
// (QSqlQueryModel fetched to the end, behind a QSortFilterProxyModel so that it can sort): opening,
// sorting by 编号, paging through the list, and the quick find per keystroke.
//
// Each figure is the median of several runs, in milliseconds. Run it offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench/grid_bench
#include "core/appsettings.h"
#include "core/database.h"
#include "core/decimals.h"
#include "core/passwords.h"
#include "core/schema.h"
#include "core/session.h"
#include "reference/materialitemswindow.h"
#include "reference/itembrowser.h"
#include "reference/materialitems.h"
#include "widgets/datagrid.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <random>

namespace {
const int GridRows = 100000;
const int Items = 10000;
const int Runs = 5;

QTextStream out(stdout);

double median(const std::function<void()> &work, const std::function<void()> &prepare = {})
{
    std::vector<double> times;
    for (int i = 0; i < Runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Paints now, as the screen would show the result; then lets queued events run.
void paintNow(QWidget *w)
{
    w->repaint();
    QCoreApplication::processEvents();
}

QString ms(double v)
{
    return QString::number(v, 'f', 1).rightJustified(8);
}

QString randomName(QRandomGenerator &random)
{
    static const QString common = QStringLiteral("打印纸复印笔记本文件夹订书机胶水墨盒硒鼓鼠标键盘电池插座剪刀尺子信封档案袋标签色带计算器");
    QString name;
    const int length = 2 + random.bounded(5);
    for (int c = 0; c < length; ++c)
        name += common[random.bounded(int(common.size()))];
    return name;
}

void generate(Database &db)
{
    QRandomGenerator random(20240611);
    // "numeric text": SQLite keeps the values as text while Qt reports the column as numeric, which
    // is what the PostgreSQL driver does with NUMERIC in high-precision mode.
    db.exec("create table grid_rows (code varchar(20), name varchar(50), qty double precision, amount numeric text)");
    QVector<int> codes(GridRows);
    std::iota(codes.begin(), codes.end(), 1);
    std::shuffle(codes.begin(), codes.end(), std::mt19937(7));
    Transaction tx(db);
    for (int i = 0; i < GridRows; ++i)
        db.exec("insert into grid_rows (code, name, qty, amount) values (:c, :n, :q, :a)",
                {{"c", QString::number(codes[i]).rightJustified(6, '0')},
                 {"n", randomName(random)},
                 {"q", random.bounded(100000) / 100.0},
                 {"a", Decimals::fixed(random.bounded(10000000) / 100.0)}});

    for (int k = 1; k <= 10; ++k)
        db.exec("insert into bgyplbb (bgyplbbh, bgyplbmc, zt) values (:k, :n, '0')",
                {{"k", QString::number(k).rightJustified(2, '0')}, {"n", QStringLiteral("类别%1").arg(k)}});
    db.exec("insert into bgjldwb (jldwbh, jldwmc, zt) values ('01', '个', '0')");
    for (int i = 1; i <= Items; ++i) {
        const QString code = QString::number(i).rightJustified(5, '0');
        db.exec("insert into bgypb (bgypbh, bgypmc, bgypgg, jldwbh, kcsx, kcxx, bgyplbbh, zt, txm, zjm) "
                "values (:c, :n, 'A4', '01', :u, 0, :k, :z, :b, :m)",
                {{"c", code},
                 {"n", randomName(random)},
                 {"u", random.bounded(500)},
                 {"k", QString::number(1 + i % 10).rightJustified(2, '0')},
                 {"z", i % 50 == 0 ? "9" : "0"},
                 {"b", "69" + code},
                 {"m", "ZJM" + QString::number(i)}});
    }
    tx.commit();
}

void bigResult(Database &db)
{
    DataGrid grid;
    grid.resize(1200, 700);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    grid.setColumns({{QStringLiteral("编号"), "code", {}},
                     {QStringLiteral("名称"), "name", {}},
                     {QStringLiteral("数量"), "qty", {}, right},
                     {QStringLiteral("金额"), "amount", [](const QVariant &v) { return Decimals::fixed(v.toDouble()); }, right}});
    grid.setFooter("code", DataGrid::Footer::Text, QStringLiteral("合计"));
    grid.setFooter("name", DataGrid::Footer::Count);
    grid.setFooter("amount", DataGrid::Footer::Sum);
    grid.setRowColours([](const RowSet &rows, int r) {
        RowColours c;
        if (rows.value(r, "qty").toDouble() < 10)
            c.foreground = Qt::red;
        return c;
    });
    grid.show();
    QCoreApplication::processEvents();

    // What the driver alone costs: every value of the query read once and dropped.
    const double driver = median([&] {
        QSqlQuery q = db.exec("select * from grid_rows");
        const int width = q.record().count();
        qsizetype sink = 0;
        while (q.next())
            for (int i = 0; i < width; ++i)
                sink += q.value(i).isNull() ? 0 : 1;
        if (sink < 0)
            out << sink;
    });
    RowSet rows;
    const double load = median([&] {
        QSqlQuery q = db.exec("select * from grid_rows");
        rows = RowSet::fromQuery(q);
    }, [&] { rows = RowSet(); });
    const double open = median([&] {
        grid.setRows(rows);
        paintNow(&grid);
    });
    QHeaderView *header = grid.view()->horizontalHeader();
    QWidget *viewport = grid.view()->viewport();
    const double sortNumber = median([&] {
        emit header->sectionClicked(2);
        paintNow(viewport);
    });
    const double sortText = median([&] {
        emit header->sectionClicked(1);
        paintNow(viewport);
    });
    const double scroll = median([&] {
        grid.view()->scrollToBottom();
        paintNow(viewport);
    }, [&] { grid.view()->scrollToTop(); paintNow(viewport); });

    out << "A result of " << GridRows << " rows in the grid (ms, median of " << Runs << "):\n";
    out << "  read the query (driver)  " << ms(driver) << "\n";
    out << "  ... into rows            " << ms(load) << "\n";
    out << "  open (rows, fit, paint)  " << ms(open) << "\n";
    out << "  sort by a number column  " << ms(sortNumber) << "\n";
    out << "  sort by a text column    " << ms(sortText) << "\n";
    out << "  scroll to the end        " << ms(scroll) << "\n";
    out << "  (footer: " << grid.footerText(1) << " rows, amount " << grid.footerText(3) << ")\n\n";
}

// The bare Qt baseline: a sortable QTableView over the item list's SQL, every row fetched.
struct BareList {
    QSqlQueryModel model;
    QSortFilterProxyModel proxy;
    QTableView view;
    BareList(Database &db, const QSize &size)
    {
        model.setQuery(QStringLiteral("select bgypb.*, bgjldwb.jldwmc from bgypb, bgjldwb "
                                      "where bgypb.jldwbh = bgjldwb.jldwbh order by bgypb.bgypbh"),
                       db.handle());
        while (model.canFetchMore())
            model.fetchMore();
        proxy.setSourceModel(&model);
        view.setModel(&proxy);
        view.setSortingEnabled(true);
        view.resize(size);
        view.show();
        paintNow(&view);
    }
};

void itemList(Database &db)
{
    session().pubqx29 = "1";
    const QSize size(1100, 560);
    std::unique_ptr<MaterialItemsWindow> list;
    std::unique_ptr<BareList> bare;
    const double open = median([&] {
        list = std::make_unique<MaterialItemsWindow>(db);
        list->resize(size);
        list->show();
        paintNow(list.get());
    }, [&] { list.reset(); });
    const double openBare = median([&] { bare = std::make_unique<BareList>(db, size); }, [&] { bare.reset(); });

    DataGrid *grid = list->browser()->grid();
    QWidget *viewport = grid->view()->viewport();
    const double sort = median([&] {
        emit grid->view()->horizontalHeader()->sectionClicked(0);
        paintNow(viewport);
    });
    Qt::SortOrder order = Qt::AscendingOrder;
    const double sortBare = median([&] {
        order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        bare->proxy.sort(0, order);
        paintNow(bare->view.viewport());
    });

    auto paging = [](QTableView *view) {
        return median([view] {
            for (int page = 0; page < 20; ++page) {
                view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
                paintNow(view->viewport());
            }
        }, [view] { view->scrollToTop(); paintNow(view->viewport()); });
    };
    const double pages = paging(grid->view());
    const double pagesBare = paging(&bare->view);

    // Typing a name that no code, bar code or mnemonic holds: every keystroke looks at every row.
    const QString typed = randomName(*QRandomGenerator::global()) + QStringLiteral("无此物");
    QLineEdit *find = list->browser()->findField();
    const double findKey = median([&] {
        for (int i = 1; i <= typed.size(); ++i)
            find->setText(typed.left(i));
    }, [&] { find->clear(); }) / typed.size();
    const int nameColumn = bare->model.record().indexOf("bgypmc");
    const double findKeyBare = median([&] {
        for (int i = 1; i <= typed.size(); ++i)
            bare->proxy.match(bare->proxy.index(0, nameColumn), Qt::DisplayRole, typed.left(i), 1, Qt::MatchContains);
    }) / typed.size();

    auto line = [](const char *what, double grid, double bare) {
        // Chinese characters take two columns of a terminal.
        const QString label = QString::fromUtf8(what);
        const auto wide = std::count_if(label.cbegin(), label.cend(), [](QChar c) { return c.unicode() >= 0x2E80; });
        out << "  " << label.leftJustified(26 - wide) << ms(grid) << "  " << ms(bare) << "   "
            << QString::number(grid / bare, 'f', 2) << "x\n";
    };
    out << QStringLiteral("The item list \"物料信息\" over %1 items against a bare QTableView (ms, median of %2):\n").arg(Items).arg(Runs);
    out << "                               grid   bare Qt   ratio\n";
    line("open", open, openBare);
    line("sort by 编号", sort, sortBare);
    line("page down 20 times", pages, pagesBare);
    line("quick find per keystroke", findKey, findKeyBare);
}
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QFont font = QApplication::font();
    font.setFamilies({"Noto Sans CJK SC", "WenQuanYi Zen Hei", "WenQuanYi Micro Hei"});
    QApplication::setFont(font);

    QTemporaryDir home;
    Passwords::useMinimumCostForTests();
    AppSettings::setCurrent(home.path());
    const QString file = home.path() + "/data/karv.db";
    DataFile::create(file, AppSettings::current().initialPassword());
    Database db;
    DatabaseConfig config;
    config.file = file;
    db.open(config);

    QElapsedTimer timer;
    timer.start();
    generate(db);
    out << "Generated " << GridRows << " result rows and " << Items << " items in " << timer.elapsed() << " ms.\n\n";
    bigResult(db);
    itemList(db);
    return 0;
}
