#include "widgets/datagrid.h"
#include "widgets/messages.h"
#include <QHeaderView>
#include <QTableView>
#include <QtTest>

namespace {
RowSet lines()
{
    RowSet rows(QStringList{"bgypbh", "bgypmc", "sl", "je"});
    rows.append({"B2", "铅笔", 2.0, 3.5});
    rows.append({"A1", "打印纸", 10.0, 255.0});
    rows.append({"C3", "胶水", 1.0, 4.25});
    return rows;
}
}

class TestDataGrid : public QObject {
    Q_OBJECT
private slots:
    void sortingFooterAndFind();
    void editableColumnValidates();
};

void TestDataGrid::sortingFooterAndFind()
{
    DataGrid grid;
    grid.setColumns({{"编号", "bgypbh", {}}, {"名称", "bgypmc", {}}, {"数量", "sl", {}}, {"金额", "je", {}}});
    grid.setRows(lines());
    grid.setSortMark("bgypbh", false);
    QCOMPARE(grid.rows().text(0, "bgypbh"), QString("B2"));  // marked, not sorted
    grid.setSortMark("bgypbh", true);
    QCOMPARE(grid.rows().text(0, "bgypbh"), QString("A1"));
    // A title click sorts by that column; a second click reverses.
    grid.view()->horizontalHeader()->sectionClicked(2);
    QCOMPARE(grid.rows().value(0, "sl").toDouble(), 1.0);
    grid.view()->horizontalHeader()->sectionClicked(2);
    QCOMPARE(grid.rows().value(0, "sl").toDouble(), 10.0);
    QCOMPARE(grid.view()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    grid.setFooter("bgypbh", DataGrid::Footer::Text, "合计：");
    grid.setFooter("bgypmc", DataGrid::Footer::Count);
    grid.setFooter("je", DataGrid::Footer::Sum);
    QCOMPARE(grid.footerText(0), QString("合计："));
    QCOMPARE(grid.footerText(1), QString("3"));
    QCOMPARE(grid.footerText(2), QString());
    QCOMPARE(grid.footerText(3), QString("262.75"));

    grid.setCurrentRow(0);
    const int found = grid.findNext("胶");
    QCOMPARE(grid.rows().text(found, "bgypmc"), QString("胶水"));
    QCOMPARE(grid.findNext("没有"), -1);
}

void TestDataGrid::editableColumnValidates()
{
    DataGrid grid;
    grid.setColumns({{"编号", "bgypbh", {}}, {"数量", "sl", {}}});
    grid.setRows(lines());
    grid.setEditable("sl", [](int, const QString &value, QString &message) {
        if (value.toDouble() > 5) {
            message = "退回数量不能大于出库数量！";
            return false;
        }
        return true;
    });
    QStringList shown;
    Messages::setResponder([&](const Messages::Box &box) {
        shown << box.text;
        return QMessageBox::Ok;
    });
    RowSetModel *model = grid.model();
    QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(model->setData(model->index(0, 1), "4", Qt::EditRole));
    QCOMPARE(grid.rows().text(0, "sl"), QString("4"));
    QVERIFY(!model->setData(model->index(0, 1), "9", Qt::EditRole));
    QCOMPARE(grid.rows().text(0, "sl"), QString("4"));
    QCOMPARE(shown, QStringList({"退回数量不能大于出库数量！"}));
    Messages::setResponder({});
}

QTEST_MAIN(TestDataGrid)
#include "test_datagrid.moc"
