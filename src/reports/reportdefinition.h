// A report definition: page, text bands and one table fed from a data set. Stored as JSON text
// in the catalogue and in .apt files, so definitions can be read and compared as text.
#pragma once
#include "labellayout.h"
#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

// What a definition may hold. The designer offers nothing beyond these bounds, and a definition
// from an .apt file or the catalogue outside them is refused: a column with millions of decimals
// or a width near the largest double would stall or break the layout instead of printing.
namespace ReportLimits {
constexpr int minDecimals = -1;  // -1: the value as it comes
constexpr int maxDecimals = 6;
constexpr double minShare = 0.1;  // widths of columns and texts are shares of their line
constexpr double maxShare = 100;
constexpr double minFontSize = 4;  // points
constexpr double maxFontSize = 72;
constexpr double maxMargin = 100;       // millimetres, each side
constexpr double minPrintableMm = 20;   // the page must keep this much between opposite margins
}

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
    QString pageSize = QStringLiteral("A4");  // one of pageSizeNames()
    bool landscape = false;
    double marginLeft = 15, marginTop = 15, marginRight = 15, marginBottom = 15;  // millimetres
    ReportBand title;        // first page, above the table
    ReportBand pageHeader;   // top of every page
    ReportTable table;       // column titles repeat on every page
    ReportBand summary;      // after the table
    ReportBand pageFooter;   // bottom of every page
    LabelLayout labels;      // when enabled: a label sheet instead of bands and table

    // The paper sizes a definition may name, and their portrait size in millimetres (empty for
    // an unknown name).
    static QStringList pageSizeNames();
    static QSizeF pageSizeMm(const QString &name);

    bool isEmpty() const;
    // Why the definition cannot be printed as it stands (a sentence for the user), or an empty
    // text when every value is within ReportLimits.
    QString problem() const;
    // Why a preview or print of it would come out blank, as a sentence for the user: problem(),
    // or a label sheet with nothing on its labels. Empty when it prints, and for a definition
    // with no content at all, which prints nothing without a word.
    QString blankReason() const;
    QByteArray toJson() const;
    // Throws std::runtime_error with a readable reason (UTF-8) when the text is not a definition
    // or holds values outside ReportLimits.
    static ReportDefinition fromJson(const QByteArray &json);
    bool operator==(const ReportDefinition &other) const { return toJson() == other.toJson(); }
};
