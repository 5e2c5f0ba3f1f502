// A report definition: page, text bands and one table fed from a data set. Stored as JSON text
// in the catalogue and in .apt files, so definitions can be read and compared as text.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

struct ReportText {
    QString text;  // fixed text with [variable], [查询1.field], [SUM(查询1.field)], [COUNT(查询1)], [页码], [总页数]
    QString align = QStringLiteral("left");  // left, center, right
    double size = 10;                        // points
    bool bold = false;
    double width = 1;                        // share of the line
};

using ReportLine = QList<ReportText>;
using ReportBand = QList<ReportLine>;

struct ReportColumn {
    QString title;
    QString field;
    double width = 1;                         // share of the table width
    QString align = QStringLiteral("left");
    int decimals = -1;                        // -1: as the value comes
    QString total = QStringLiteral("none");   // none, sum, count, text
    QString totalText;                        // for "text"
};

struct ReportTable {
    QString dataSet = QStringLiteral("查询1");
    double fontSize = 9;
    QList<ReportColumn> columns;
    bool hasTotals() const;
};

struct ReportDefinition {
    QString pageSize = QStringLiteral("A4");  // A4, A5, B5, A3, Letter
    bool landscape = false;
    double marginLeft = 15, marginTop = 15, marginRight = 15, marginBottom = 15;  // millimetres
    ReportBand title;        // first page, above the table
    ReportBand pageHeader;   // top of every page
    ReportTable table;       // column titles repeat on every page
    ReportBand summary;      // after the table
    ReportBand pageFooter;   // bottom of every page

    bool isEmpty() const;
    QByteArray toJson() const;
    // Throws std::runtime_error with a readable reason when the text is not a definition.
    static ReportDefinition fromJson(const QByteArray &json);
    bool operator==(const ReportDefinition &other) const { return toJson() == other.toJson(); }
};
