// The report catalogue window "报表管理": list, rename and describe the store's reports in place,
// design them, import definitions from .apt files and export them.
#pragma once
#include "reportdefinition.h"
#include "core/database.h"
#include <QWidget>
#include <optional>

class DataGrid;
class QPushButton;

class ReportCatalogueWindow : public QWidget {
    Q_OBJECT
public:
    explicit ReportCatalogueWindow(Database &db, QWidget *parent = nullptr);
    DataGrid *grid() const { return m_reportGrid; }

    void designReport();        // 设计报表
    void importReplacing();     // 导入修改报表
    void importNew();           // 导入报表
    void exportReport();        // 导出报表
    void designLoaded();        // Button1
    void reloadList();

    // Shows the designer; replaced in tests. Returns the edited definition, or nothing when cancelled.
    using DesignerRunner = std::function<std::optional<ReportDefinition>(QWidget *parent, const ReportDefinition &)>;
    static void setDesignerRunner(DesignerRunner runner);

private:
    qint64 selectedId() const;
    bool loadFile(const QString &path, ReportDefinition &definition);
    // The open dialog, then the chosen file's definition (also kept as the loaded one).
    std::optional<ReportDefinition> chooseDefinition(const QString &caption);
    void design();

    Database &m_db;
    DataGrid *m_reportGrid;                           // DBGridEh1: 报表名 and 报表说明
    QPushButton *m_designButton = nullptr;            // BitBtn1 设计报表
    QPushButton *m_importReplacingButton = nullptr;   // BitBtn2 导入修改报表
    QPushButton *m_importNewButton = nullptr;         // BitBtn3 导入报表
    QPushButton *m_exportButton = nullptr;            // BitBtn4 导出报表
    QPushButton *m_quitButton = nullptr;              // BitBtn5 退出
    QPushButton *m_designLoadedButton = nullptr;      // Button1
    ReportDefinition m_loaded;
    QString m_loadedFrom;
    qint64 m_rememberedId = 0;  // the entry the designer saves into
};
