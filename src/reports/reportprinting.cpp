#include "reportprinting.h"
#include "printwindow.h"
#include "core/session.h"

void ReportPrinting::print(QWidget *parent, const QString &reportName, const RowSet &rows, const QVariantMap &variables)
{
    PrintWindow window(m_db, parent);
    window.setReportName(reportName);
    window.data().setVariable(QStringLiteral("单位名称"), session().pubtitle);
    window.data().setDataSet(QStringLiteral("查询1"), rows);
    for (auto it = variables.begin(); it != variables.end(); ++it)
        window.data().setVariable(it.key(), it.value());
    if (window.loadReport())
        window.exec();
}
