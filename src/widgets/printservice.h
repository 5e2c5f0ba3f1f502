// How a module prints: a report name, the rows of data set "查询1" and the report variables.
// The reports subsystem implements it; the print window opens modally.
#pragma once
#include "service.h"
#include "core/rowset.h"
#include <QVariantMap>
#include <functional>

class QFont;
class QPainter;
class QRectF;
class QWidget;

// A picture printed between a report's title and its table, such as a chart. It is painted into
// the box it is given with the report's font, straight onto the report's painter, so that in a PDF
// its lines stay lines and its texts stay text.
struct PrintFigure {
    std::function<void(QPainter &painter, const QRectF &box, const QFont &font)> paint;
    double heightMm = 100;
};

class PrintService : public Service<PrintService> {
public:
    virtual ~PrintService() = default;
    virtual void print(QWidget *parent, const QString &reportName, const RowSet &rows, const QVariantMap &variables) = 0;
    // The same with a figure above the table; a printer that draws no figures prints the rest.
    virtual void printWithFigure(QWidget *parent, const QString &reportName, const RowSet &rows, const QVariantMap &variables,
                                 const PrintFigure &figure)
    {
        Q_UNUSED(figure);
        print(parent, reportName, rows, variables);
    }
};
