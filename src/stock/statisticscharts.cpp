/*
 * Builds Qt Charts charts from the RowSet of a statistics page, then draws them on screen, onto
 * any painter, or into a PNG or SVG file. build() picks the columns for each Kind and passes
 * names, values and tip texts to bars() or lines(). Both start from newChart(), add their axes and
 * series, and store the tip list and its orientation as dynamic properties on the chart. tipAt()
 * reads those properties back to turn a pointer position into a category index. paint() lays a
 * built chart out at 96 dpi in a temporary scene and renders it into a box, and writePicture()
 * runs paint() on an SVG generator or an image saved through a QSaveFile.
 */
#include "statisticscharts.h"
#include "core/decimals.h"
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QCursor>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHorizontalBarSeries>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QValueAxis>
#include <cmath>

namespace StatisticsCharts {
namespace {
// The dots per inch that every layout is computed at. paint() scales the box by this against the
// device's dpi, and writePicture() stamps it into both file kinds.
constexpr double layoutDpi = 96;
// The upper bound on month labels along the x axis; lines() labels only every step-th month to
// stay within it.
constexpr int maxMonthLabels = 12;

// Copies only the families of font, so the pixel size given here replaces any point size, and
// texts scale with the painter rather than with the device's dpi. When families() is empty, the
// single family() is used instead.
QFont sized(const QFont &font, int pixels, bool bold = false)
{
    QFont f;
    f.setFamilies(font.families().isEmpty() ? QStringList{font.family()} : font.families());
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// Tip texts show amounts with two fixed decimals through Decimals::fixed.
QString amount(double value)
{
    return Decimals::fixed(value, 2);
}

// The tips of a chart by the index of its category (bars from the bottom, months from the left),
// kept on the chart for tipAt().
const char *const TipsProperty = "karvelTips";
// Tells whether tipAt() reads the index from the y value (horizontal bars) or from the x value
// (month lines).
const char *const TipsAlongY = "karvelTipsAlongY";

// Gives a chart with square corners, narrow margins and a legend on top; the caller adds series
// and axes and owns the returned chart.
QChart *newChart(const QFont &font)
{
    auto *chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);  // 120 months redraw at once, and prints match the screen
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(6, 6, 6, 6));
    chart->legend()->setFont(sized(font, 12));
    chart->legend()->setAlignment(Qt::AlignTop);
    return chart;
}

// A value axis from 0 up to largest. With no positive value the range becomes 0 to 1, so the axis
// never has zero length. applyNiceNumbers() then moves the ends to round tick values, and the
// labels show no decimals.
QValueAxis *amountAxis(const QFont &font, double largest)
{
    auto *axis = new QValueAxis;
    axis->setLabelsFont(sized(font, 11));
    axis->setRange(0, largest > 0 ? largest : 1);
    axis->applyNiceNumbers();
    axis->setLabelFormat(QStringLiteral("%.0f"));
    return axis;
}

// Names on a category axis must differ: a second item of the same name and size shows its code.
QStringList distinctNames(const QStringList &names, const QStringList &codes)
{
    QStringList result;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // An empty name falls back to the code at the same index, so codes must have at least as
        // many entries as names.
        QString name = names[i].isEmpty() ? codes[i] : names[i];
        // Only a later repeat gets its code appended. Names A, A with codes 1, 2 give A and A（2）,
        // and the first keeps its bare name.
        if (result.contains(name))
            name += QStringLiteral("（%1）").arg(codes[i]);
        result << name;
    }
    return result;
}

// Horizontal bars, the first row on top; tips name the bar and its value.
QChart *bars(const QStringList &names, const QList<double> &values, const QString &setName, const QStringList &tips,
             const QFont &font)
{
    QChart *chart = newChart(font);
    auto *set = new QBarSet(setName);
    QStringList categories;
    // A horizontal bar series draws its first category at the bottom, so the rows are fed in
    // reverse to put row 0 on top: names a, b, c become categories c, b, a.
    for (qsizetype i = names.size() - 1; i >= 0; --i) {
        *set << values[i];
        categories << names[i];
    }
    set->setColor(QColor(70, 125, 205));
    auto *series = new QHorizontalBarSeries;
    series->append(set);
    series->setBarWidth(0.7);
    chart->addSeries(series);
    auto *nameAxis = new QBarCategoryAxis;
    nameAxis->append(categories);
    nameAxis->setLabelsFont(sized(font, 12));
    nameAxis->setTruncateLabels(false);  // a name a little taller than its bar still reads whole
    chart->addAxis(nameAxis, Qt::AlignLeft);
    series->attachAxis(nameAxis);
    // The value axis spans the largest bar. An empty list passes 0, which amountAxis() widens to
    // 1.
    QValueAxis *axis = amountAxis(font, values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end()));
    chart->addAxis(axis, Qt::AlignBottom);
    series->attachAxis(axis);
    chart->legend()->setVisible(false);
    // Tips are reversed in the same way as the bars, so a tip's index equals the rounded y value
    // that tipAt() reads, with the bottom bar at 0.
    QStringList fromBottom;
    for (qsizetype i = tips.size() - 1; i >= 0; --i)
        fromBottom << tips[i];
    chart->setProperty(TipsProperty, fromBottom);
    chart->setProperty(TipsAlongY, true);
    return chart;
}

// Month lines over the month labels; tips name the month, the line and its value.
QChart *lines(const QStringList &months, const QList<std::pair<QString, QList<double>>> &series, const QStringList &tipLabels,
              const QFont &font)
{
    QChart *chart = newChart(font);
    const qsizetype n = months.size();
    auto *axisX = new QCategoryAxis;
    axisX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axisX->setLabelsFont(sized(font, 11));
    if (n > 6)  // slanted, a dozen months fit a narrow chart
        axisX->setLabelsAngle(-45);
    axisX->setTruncateLabels(false);
    // Only every step-th month gets a label, where step is the ceiling of n / 12 and at least 1.
    // For 30 months, step is (30 + 11) / 12 = 3, which labels months 0, 3, …, 27 (ten labels).
    // With 12 months or fewer, every month is labelled.
    const int step = int(std::max<qsizetype>(1, (n + maxMonthLabels - 1) / maxMonthLabels));
    for (qsizetype i = 0; i < n; i += step)
        axisX->append(months[i], double(i));
    // Month i sits at x = i. Half a category of room on each side centres the first and last
    // points over their labels.
    axisX->setRange(-0.5, double(n) - 0.5);
    axisX->setGridLineVisible(false);
    // The y axis starts at 0 and spans the largest value of every series; only values above 0
    // widen it.
    double largest = 0;
    for (const auto &s : series)
        for (const double v : s.second)
            largest = std::max(largest, v);
    QValueAxis *axisY = amountAxis(font, largest);
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    // A series past the second reuses these colours in turn (s % 2).
    const QList<QColor> colours{QColor(205, 70, 60), QColor(60, 130, 200)};
    for (qsizetype s = 0; s < series.size(); ++s) {
        auto *line = new QLineSeries;
        line->setName(series[s].first);
        const QList<double> &values = series[s].second;
        // Each point's x is its index, which matches the category positions on axisX. A series
        // shorter than months simply ends early.
        for (qsizetype i = 0; i < values.size(); ++i)
            line->append(double(i), values[i]);
        QPen pen(colours[s % colours.size()]);
        pen.setWidthF(2);
        line->setPen(pen);
        // Point markers are shown only up to 36 months; beyond that only the line is drawn.
        line->setPointsVisible(n <= 36);
        chart->addSeries(line);
        line->attachAxis(axisX);
        line->attachAxis(axisY);
    }
    // Each month gets one tip: its label, then a line per series with that month's value.
    // values.value(i) gives 0 for a series without that month, and tipLabels.value(i) gives an
    // empty label.
    QStringList tips;
    for (qsizetype i = 0; i < n; ++i) {
        QString tip = tipLabels.value(i);
        for (const auto &[name, values] : series)
            tip += QStringLiteral("\n%1：%2").arg(name, amount(values.value(i)));
        tips << tip;
    }
    chart->setProperty(TipsProperty, tips);
    chart->setProperty(TipsAlongY, false);
    // The legend is shown only when more than one series has to be told apart.
    chart->legend()->setVisible(series.size() > 1);
    return chart;
}

QList<double> numbers(const RowSet &rows, const QString &column)
{
    QList<double> values;
    for (int r = 0; r < rows.rowCount(); ++r)
        values << rows.value(r, column).toDouble();
    return values;
}

QStringList texts(const RowSet &rows, const QString &column)
{
    QStringList values;
    for (int r = 0; r < rows.rowCount(); ++r)
        values << rows.text(r, column);
    return values;
}
}

// Maps the scene point into chart coordinates, then into the value space of the first series. It
// rounds along y for bars or x for lines to get an index into the stored tips; a point 0.4 of a
// category beyond month 3 rounds to 3. An empty text comes back for a null chart, a chart without
// tips or series, a point outside the plot area, or an index outside the list.
QString tipAt(QChart *chart, const QPointF &scenePos)
{
    const QStringList tips = chart ? chart->property(TipsProperty).toStringList() : QStringList();
    if (tips.isEmpty() || chart->series().isEmpty())
        return {};
    const QPointF inChart = chart->mapFromScene(scenePos);
    if (!chart->plotArea().contains(inChart))
        return {};
    const QPointF value = chart->mapToValue(inChart, chart->series().first());
    const long i = std::lround(chart->property(TipsAlongY).toBool() ? value.y() : value.x());
    return i >= 0 && i < tips.size() ? tips[i] : QString();
}

// Picks the columns each kind reads and the tip text of each row. A kind no case matches falls
// through to an empty chart.
QChart *build(Kind kind, const RowSet &rows, const QFont &font, bool byQuantity)
{
    switch (kind) {
    case Kind::Departments: {
        // The Departments tips give the share in column zb with two decimals after the amount.
        const QStringList names = distinctNames(texts(rows, "sybmmc"), texts(rows, "sybmbh"));
        QStringList tips;
        for (int r = 0; r < rows.rowCount(); ++r)
            tips << QStringLiteral("%1\n领用金额：%2（%3%）")
                        .arg(names[r], amount(rows.value(r, "je").toDouble()), Decimals::fixed(rows.value(r, "zb").toDouble(), 2));
        return bars(names, numbers(rows, "je"), QStringLiteral("领用金额"), tips, font);
    }
    case Kind::Ranking: {
        // Names alone keep the axis narrow; the tip and the table give code and size.
        const QStringList names = distinctNames(texts(rows, "bgypmc"), texts(rows, "bgypbh"));
        QStringList tips;
        for (int r = 0; r < rows.rowCount(); ++r)
            tips << QStringLiteral("%1 %2 %3\n领用数量：%4 %5\n领用金额：%6")
                        .arg(rows.text(r, "bgypbh"), rows.text(r, "bgypmc"), rows.text(r, "bgypgg"),
                             Decimals::general(rows.value(r, "sl").toDouble()),
                             rows.text(r, "jldwmc"), amount(rows.value(r, "je").toDouble()));
        // The bars use sl when byQuantity is set and je otherwise, while the tips show both
        // whichever basis is chosen.
        return bars(names, numbers(rows, byQuantity ? "sl" : "je"), byQuantity ? QStringLiteral("领用数量") : QStringLiteral("领用金额"),
                    tips, font);
    }
    case Kind::Trend:
        // The yf labels serve both as month categories and as tips, and the two lines come from
        // ckje and rkje.
        return lines(texts(rows, "yf"), {{QStringLiteral("领用金额"), numbers(rows, "ckje")}, {QStringLiteral("入库金额"), numbers(rows, "rkje")}},
                     texts(rows, "yf"), font);
    case Kind::StockValue: {
        QStringList days;
        // Each month's tip is its rq date in ISO form, shown under the yf month labels.
        for (int r = 0; r < rows.rowCount(); ++r)
            days << rows.value(r, "rq").toDate().toString(Qt::ISODate);
        return lines(texts(rows, "yf"), {{QStringLiteral("库存金额"), numbers(rows, "je")}}, days, font);
    }
    }
    return newChart(font);
}

void paint(QPainter &painter, const QRectF &box, Kind kind, const RowSet &rows, const QFont &font, bool byQuantity)
{
    // When the painter has no device, the box is taken as already being at 96 dpi.
    const double dpi = painter.device() ? painter.device()->logicalDpiX() : layoutDpi;
    // The layout size is the box converted to 96 dpi. A 4800 × 3000 box on a 600 dpi printer is
    // laid out at 768 × 480 and then rendered 6.25 times larger.
    const QRectF layout(QPointF(0, 0), box.size() * layoutDpi / dpi);
    // The scene is local, so the chart it takes is destroyed when paint() returns.
    QGraphicsScene scene;
    QChart *chart = build(kind, rows, font, byQuantity);
    scene.addItem(chart);  // the scene owns it from here
    chart->setGeometry(layout);
    chart->layout()->activate();  // lays out axes and plot now, not on the next turn of the event loop
    scene.setSceneRect(layout);
    // Layout and box share their proportions, so with KeepAspectRatio the chart fills the whole
    // box.
    scene.render(&painter, box, layout, Qt::KeepAspectRatio);
}

bool writePicture(const QString &path, const QSize &pixelSize, Kind kind, const RowSet &rows, const QFont &font, bool byQuantity)
{
    // QSaveFile writes to a temporary file, and only commit() replaces path. Every early return
    // below leaves any old file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QRectF box(QPointF(0, 0), QSizeF(pixelSize));
    // The suffix is compared without regard to case, so .SVG also gives an SVG file.
    if (QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(pixelSize);
        // A view box equal to box lets paint() draw in the picture's own pixel units.
        svg.setViewBox(box);
        // Setting the resolution to layoutDpi makes paint() find a 96 dpi device, so the chart is
        // laid out at pixelSize itself, without scaling.
        svg.setResolution(int(layoutDpi));
        svg.setTitle(QStringLiteral("统计分析"));
        QPainter painter;
        if (!painter.begin(&svg))
            return false;
        painter.fillRect(box, Qt::white);
        paint(painter, box, kind, rows, font, byQuantity);
        painter.end();
    } else {
        QImage image(pixelSize, QImage::Format_RGB32);
        // 96 / 0.0254 ≈ 3779.5, which rounds to 3780 dots per metre. This reads back as a logical
        // dpi of 96, so here too paint() lays the chart out at pixelSize.
        const int dotsPerMeter = int(std::lround(layoutDpi / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter, box, kind, rows, font, byQuantity);
        painter.end();
        // If the PNG cannot be encoded, the function returns before commit() and the temporary
        // file is discarded.
        if (!image.save(&file, "PNG"))
            return false;
    }
    return file.commit();
}
}
