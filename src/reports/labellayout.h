// A label sheet: the grid of labels on a page and what each label shows. A report definition
// with a label sheet prints one label per row of its data set instead of bands and a table.
#pragma once
#include <QJsonObject>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

// What a label sheet may hold; the designer offers nothing beyond, and a definition outside is refused.
namespace LabelLimits {
constexpr double minLabelMm = 5;
constexpr double maxLabelMm = 300;
constexpr int maxColumns = 20;
constexpr int maxRows = 50;
constexpr double maxGapMm = 100;
constexpr double minElementMm = 0.5;
constexpr int maxElements = 100;
}

struct LabelElement {
    QString kind = QStringLiteral("text");  // one of ReportChoices::labelKinds()
    // text: a report text with [查询1.field] and variables; barcode: the field whose value it holds
    QString text;
    QString symbology = QStringLiteral("auto");  // one of ReportChoices::symbologies()
    double x = 0, y = 0, width = 20, height = 5;  // millimetres from the label's top left
    double size = 8;  // points: the text, or the bar code's caption
    bool bold = false;
    QString align = QStringLiteral("left");  // one of ReportChoices::alignments()
    bool caption = true;  // barcode: its value printed under the bars

    bool isBarcode() const { return kind == QLatin1String("barcode"); }
};

struct LabelLayout {
    bool enabled = false;
    bool roll = false;  // a roll: the page is one label, whatever the paper and margins say
    double width = 63.5, height = 33.9;  // millimetres
    int columns = 3, rows = 8;
    double horizontalGap = 2.5, verticalGap = 0;  // millimetres between neighbouring labels
    QList<LabelElement> elements;

    // A 50 × 30 mm roll, one label per page.
    static LabelLayout roll50x30();

    int perPage() const { return roll ? 1 : columns * rows; }
    // Pages for a number of labels; an empty sheet still prints one page.
    int pageCount(int labels) const;
    // Where the labels of one page go, in millimetres from the page's top left, across then down;
    // origin is the top left corner inside the sheet margins.
    QList<QRectF> labelRects(const QPointF &origin) const;
    // Why the sheet cannot be printed on a page of this size with these margins (millimetres),
    // or an empty text.
    QString problem(const QSizeF &pageMm, double left, double top, double right, double bottom) const;

    QJsonObject toJson() const;
    // Throws std::runtime_error with a readable reason for values of the wrong type.
    static LabelLayout fromJson(const QJsonObject &o);
};
