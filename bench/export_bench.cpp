// Measures 导出Excel at scale: a grid of a year of stock-out lines (175,000 rows × 14 columns, as
// 出库查询 shows them: codes, dates, Chinese names, quantities, prices and amounts with their
// decimals, a footer of a count and sums) exported by the grid, against libxlsxwriter writing the
// same cells directly from values prepared beforehand (the same constant-memory mode, the same
// number and date formats). Runs come in pairs, each side first in every other pair, so that a
// busy machine weighs on both alike; each figure is the median of five pairs (or as many as
// asked). Memory is the peak resident size above the open grid during the export (the kernel's
// peak is reset before each run through /proc/self/clear_refs).
//
//   QT_QPA_PLATFORM=offscreen build/bench/export_bench [rows] [pairs]
#include "core/decimals.h"
#include "widgets/datagrid.h"
#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <xlsxwriter.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {
QTextStream out(stdout);

long statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Resets the peak to the present size; returns the present size in kB.
long resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    return statusKb("VmRSS:");
}

struct Column {
    const char *title;
    const char *field;
    int decimals;  // -1: text
};
const std::vector<Column> Columns = {
    {"出库编号", "ckbh", -1}, {"出库时间", "cksj", -1}, {"名称", "bgypmc", -1}, {"规格", "bgypgg", -1},
    {"计量单位", "jldwmc", -1}, {"数量", "sl", 2}, {"单价", "dj", 4}, {"金额", "je", 6},
    {"领用部门", "sybmmc", -1}, {"领用人", "syrmc", -1}, {"领用原因", "sy", -1}, {"生产单编号", "scdbh", -1},
    {"类别", "bgyplbmc", -1}, {"备注", "bz", -1}};

RowSet stockOutLines(int count)
{
    QStringList fields;
    for (const Column &c : Columns)
        fields << c.field;
    RowSet rows(fields);
    QRandomGenerator random(23);
    const QStringList names = {"打印纸A4", "签字笔（黑）", "订书钉", "文件夹", "墨盒", "胶水", "便签纸", "回形针"};
    const QStringList departments = {"办公室", "财务科", "车间一", "车间二", "仓库", "销售部"};
    const QStringList people = {"张三", "李四", "王五", "赵六", "孙七"};
    const QStringList units = {"包", "支", "盒", "个", "瓶"};
    const QDate start(2024, 1, 1);
    for (int r = 0; r < count; ++r) {
        const QDate day = start.addDays(r * 366 / count);
        const double quantity = Decimals::round(1 + random.bounded(2000) / 100.0, 2);
        const double price = Decimals::round(0.5 + random.bounded(100000) / 1000.0, 4);
        rows.append({QStringLiteral("C%1%2").arg(day.toString("yyyyMMdd")).arg(r % 1000, 3, 10, QLatin1Char('0')),
                     day.toString(Qt::ISODate), names[r % names.size()], QStringLiteral("规格%1").arg(r % 37),
                     units[r % units.size()], quantity, price, Decimals::stored(quantity * price),
                     departments[r % departments.size()], people[r % people.size()], QStringLiteral("日常领用"),
                     r % 5 ? QString() : QStringLiteral("SC%1").arg(r), QStringLiteral("办公用品"),
                     r % 7 ? QString() : QStringLiteral("备注%1").arg(r)});
    }
    return rows;
}

void fillGrid(DataGrid &grid, RowSet rows)
{
    QList<GridColumnDef> defs;
    for (const Column &c : Columns) {
        GridColumnDef def{QString::fromUtf8(c.title), c.field};
        if (c.decimals >= 0) {
            const int decimals = c.decimals;
            def.display = [decimals](const QVariant &v) {
                return v.isNull() ? QString() : Decimals::general(Decimals::round(v.toDouble(), decimals));
            };
            def.decimals = decimals;
        }
        defs << def;
    }
    grid.setColumns(defs);
    grid.setRows(std::move(rows));
    grid.setFooter("ckbh", DataGrid::Footer::Text, QStringLiteral("合计："));
    grid.setFooter("cksj", DataGrid::Footer::Count);
    grid.setFooter("sl", DataGrid::Footer::Sum);
    grid.setFooter("je", DataGrid::Footer::Sum);
}

// The same cells as plain values, ready for the library: what a program would hand it directly.
struct DirectCell {
    enum { Empty, Text, Number, Date } kind = Empty;
    std::string text;
    double number = 0;
    lxw_datetime date{};
};

std::vector<std::vector<DirectCell>> directCells(const DataGrid &grid)
{
    const XlsxExport::Table table = grid.exportTable();
    std::vector<std::vector<DirectCell>> cells;
    auto convert = [](const QVariant &v) {
        DirectCell cell;
        if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
            return cell;
        if (v.typeId() == QMetaType::Double) {
            cell.kind = DirectCell::Number;
            cell.number = v.toDouble();
        } else if (v.typeId() == QMetaType::QDate) {
            cell.kind = DirectCell::Date;
            cell.date = {v.toDate().year(), v.toDate().month(), v.toDate().day(), 0, 0, 0};
        } else {
            cell.kind = DirectCell::Text;
            cell.text = v.toString().toStdString();
        }
        return cell;
    };
    for (const QVariantList &row : table.rows) {
        cells.emplace_back();
        for (const QVariant &v : row)
            cells.back().push_back(convert(v));
    }
    cells.emplace_back();
    for (const QVariant &v : table.footer)
        cells.back().push_back(convert(v));
    return cells;
}

void writeDirect(const std::string &path, const std::vector<std::vector<DirectCell>> &cells)
{
    lxw_workbook_options options = {LXW_TRUE, nullptr, LXW_FALSE};
    lxw_workbook *book = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    lxw_format *title = workbook_add_format(book);
    format_set_bold(title);
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    std::vector<lxw_format *> numbers;
    for (const Column &c : Columns) {
        lxw_format *f = nullptr;
        if (c.decimals >= 0) {
            f = workbook_add_format(book);
            format_set_num_format(f, XlsxExport::numberFormat(c.decimals).toLatin1().constData());
        }
        numbers.push_back(f);
    }
    for (size_t c = 0; c < Columns.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), Columns[c].title, title);
    lxw_row_t r = 1;
    for (const auto &row : cells) {
        for (size_t c = 0; c < row.size(); ++c) {
            const DirectCell &cell = row[c];
            switch (cell.kind) {
            case DirectCell::Text: worksheet_write_string(sheet, r, lxw_col_t(c), cell.text.c_str(), nullptr); break;
            case DirectCell::Number: worksheet_write_number(sheet, r, lxw_col_t(c), cell.number, numbers[c]); break;
            case DirectCell::Date: worksheet_write_datetime(sheet, r, lxw_col_t(c), const_cast<lxw_datetime *>(&cell.date), date); break;
            case DirectCell::Empty: break;
            }
        }
        ++r;
    }
    workbook_close(book);
}

struct Run {
    double seconds;
    double peakMb;
};

template <typename Work> Run measure(Work work)
{
    const long before = resetPeak();
    QElapsedTimer timer;
    timer.start();
    work();
    const double seconds = timer.nsecsElapsed() / 1e9;
    return {seconds, (statusKb("VmHWM:") - before) / 1024.0};
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rowCount = argc > 1 ? std::clamp(QString(argv[1]).toInt(), 1, 1000000) : 175000;
    const int Runs = argc > 2 ? std::clamp(QString(argv[2]).toInt(), 1, 99) : 5;
    QTemporaryDir dir;
    const QString gridPath = dir.filePath("grid.xlsx");
    const std::string directPath = dir.filePath("direct.xlsx").toStdString();

    DataGrid grid;
    fillGrid(grid, stockOutLines(rowCount));
    const auto cells = directCells(grid);  // prepared before any timing, outside the measured peaks

    std::vector<double> gridSeconds, directSeconds, gridPeaks, directPeaks, ratios;
    for (int i = 0; i < Runs; ++i) {
        const auto byGrid = [&] {
            return measure([&] {
                if (!grid.exportTo(gridPath).written())
                    qFatal("the grid's export failed");
            });
        };
        const auto direct = [&] { return measure([&] { writeDirect(directPath, cells); }); };
        // Each goes first in every other pair: the one that runs second meets the other's file
        // still being written out by the system.
        Run g, d;
        if (i % 2 == 0) {
            g = byGrid();
            d = direct();
        } else {
            d = direct();
            g = byGrid();
        }
        gridSeconds.push_back(g.seconds);
        gridPeaks.push_back(g.peakMb);
        directSeconds.push_back(d.seconds);
        directPeaks.push_back(d.peakMb);
        ratios.push_back(g.seconds / d.seconds);
    }
    const double gridTime = medianOf(gridSeconds), directTime = medianOf(directSeconds);
    out << "export of " << rowCount << " rows x " << Columns.size() << " columns (median of " << Runs << ", in pairs)\n";
    out << QString("  grid 导出Excel:          %1 s, peak %2 MB above the open grid, file %3 MB\n")
               .arg(gridTime, 0, 'f', 2).arg(medianOf(gridPeaks), 0, 'f', 1)
               .arg(QFile(gridPath).size() / 1048576.0, 0, 'f', 1);
    out << QString("  libxlsxwriter directly:  %1 s, peak %2 MB, file %3 MB\n")
               .arg(directTime, 0, 'f', 2).arg(medianOf(directPeaks), 0, 'f', 1)
               .arg(QFile(QString::fromStdString(directPath)).size() / 1048576.0, 0, 'f', 1);
    // The ratio of each pair, run close together, is steadier than the ratio of the two medians.
    out << QString("  ratio grid / direct:     %1 (median of the pairs' ratios; aim: at most 1.2)\n")
               .arg(medianOf(ratios), 0, 'f', 2);
    return 0;
}
