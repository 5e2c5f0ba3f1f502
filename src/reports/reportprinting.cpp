/*
 * Fills a print window's data with the session's unit name, the rows as data set 查询1, the caller's
 * variables and an optional figure, then shows the window only when the report loads.
 */
#include "reportprinting.h"
#include "printwindow.h"
#include "core/session.h"

void ReportPrinting::print(QWidget *parent, const QString &reportName, const RowSet &rows, const QVariantMap &variables)
{
    printWithFigure(parent, reportName, rows, variables, {});
}

void ReportPrinting::printWithFigure(QWidget *parent, const QString &reportName, const RowSet &rows, const QVariantMap &variables,
                                     const PrintFigure &figure)
{
    PrintWindow window(m_db, parent);
    window.setReportName(reportName);
    window.data().setVariable(QStringLiteral("单位名称"), session().pubtitle);
    window.data().setDataSet(QStringLiteral("查询1"), rows);
    // Caller variables are set after the session value, so a same-named one is set last.
    for (auto it = variables.begin(); it != variables.end(); ++it)
        window.data().setVariable(it.key(), it.value());
    window.data().figure = figure.paint;
    window.data().figureHeightMm = figure.heightMm;
    // When loading fails, the window is never shown.
    if (window.loadReport())
        window.exec();
}
