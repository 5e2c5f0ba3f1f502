// The charts of 统计分析, made from the rows of its pages: the same chart for the window, the
// printout and the picture files.
#pragma once
#include "core/rowset.h"
#include <QString>

class QChart;
class QFont;
class QPainter;
class QRectF;
class QSize;

#include <QPointF>

namespace StatisticsCharts {
enum class Kind { Departments, Trend, Ranking, StockValue };

// A new chart of rows as Statistics gives them for kind (Ranking: by quantity or by amount). Its
// texts take the families of font at sizes in pixels, so that a chart scaled onto a printer keeps
// its proportions. tipAt() tells what a bar or month says.
QChart *build(Kind kind, const RowSet &rows, const QFont &font, bool byQuantity = false);
// The tip of the bar or month under scenePos of a chart build() made: the name and the value, or
// an empty text outside the plot.
QString tipAt(QChart *chart, const QPointF &scenePos);
// Paints a chart of rows into box on painter as vector graphics (a PDF or SVG keeps its lines and
// texts). The chart is laid out as it would be on a screen of 96 dots per inch at the box's size on
// the painter's device, then scaled into the box.
void paint(QPainter &painter, const QRectF &box, Kind kind, const RowSet &rows, const QFont &font, bool byQuantity = false);
// Writes a chart of rows to path, pixelSize large: SVG when the name ends in .svg, else PNG.
// Replaces a file of that name only once complete; false when it cannot be written.
bool writePicture(const QString &path, const QSize &pixelSize, Kind kind, const RowSet &rows, const QFont &font,
                  bool byQuantity = false);
}
