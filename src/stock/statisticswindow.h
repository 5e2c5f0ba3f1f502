// The window "统计分析": a period and a category, then pages of charts with their tables beside
// them: issues by department, issues and stock-ins by month, the items issued most and the store's
// value at each month end. Each chart page prints (chart and table) and saves its chart as a picture.
#pragma once
#include "statistics.h"
#include "statisticscharts.h"
#include <QWidget>

class CodeNameList;
class DataGrid;
class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabWidget;

class StatisticsWindow : public QWidget {
    Q_OBJECT
public:
    explicit StatisticsWindow(Database &db, QWidget *parent = nullptr);

    // Adds a page of another kind after the chart pages (the window takes it). Every 查询 hands
    // the chosen category to the page's slot setCategory(const QString &) when it has one (an
    // empty code: every category). 打印 and 导出图片 serve the chart pages only; such a page
    // brings its own.
    void addPage(QWidget *page, const QString &title);

    // 查询: the chosen period and category for every page; an end before the start is refused.
    // The page shown is filled at once, the others when they are shown.
    void query();
    // 打印: the page's chart above its table, through the report of the page.
    void print();
    // 导出图片: the page's chart as a PNG or SVG file.
    void exportPicture();

    QTabWidget *pages() const { return m_pages; }
    static constexpr int chartPageCount = 4;
    // The chart page at index (0 … chartPageCount - 1).
    DataGrid *grid(int page) const { return m_chartPages[page].grid; }
    QChartView *chartView(int page) const { return m_chartPages[page].view; }
    // Whether the page says "所选期间没有数据。" in place of its chart.
    bool showsNoData(int page) const;
    const RowSet &rows(int page) const { return m_chartPages[page].rows; }
    // The tip of the bar or month under the pointer, when it rests on a chart.
    bool eventFilter(QObject *watched, QEvent *event) override;

    static QString noDataText() { return QStringLiteral("所选期间没有数据。"); }

private:
    struct ChartPage {
        StatisticsCharts::Kind kind;
        QString title, reportName;
        QChartView *view = nullptr;
        DataGrid *grid = nullptr;
        QStackedWidget *chartOrNote = nullptr;
        RowSet rows;
        bool stale = true;
    };

    QWidget *buildPage(ChartPage &page, QWidget *above = nullptr);
    void buildGrid(ChartPage &page);
    // Fills the page shown when its rows are not of the last query yet.
    void refreshCurrent();
    void fill(ChartPage &page);
    ChartPage *currentChartPage();
    bool byQuantity() const;
    void updateButtons();
    QString categoryText() const;

    Database &m_db;
    Statistics m_statistics;
    StatisticsFilter m_filter;  // of the last query
    bool m_queried = false;
    QList<ChartPage> m_chartPages;
    QDateEdit *m_fromDate, *m_toDate;  // DateTimePicker1, DateTimePicker2
    CodeNameList *m_categoryList;      // lb1
    QComboBox *m_rankByCombo;          // pxfs: 按金额 / 按数量
    QTabWidget *m_pages;               // PageControl1
    QPushButton *m_queryButton, *m_printButton, *m_pictureButton, *m_quitButton, *m_helpButton;
};
