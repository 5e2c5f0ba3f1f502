// The print window "报表打印": loads a report by name from the store's catalogue, then previews,
// prints or exports it with the data and variables its caller set.
#pragma once
#include "reportdata.h"
#include "reportdefinition.h"
#include "core/database.h"
#include <QDialog>
#include <optional>

class QPushButton;

class PrintWindow : public QDialog {
    Q_OBJECT
public:
    explicit PrintWindow(Database &db, QWidget *parent = nullptr);

    QString reportName() const { return m_reportName; }
    void setReportName(const QString &name) { m_reportName = name; }
    ReportData &data() { return m_data; }

    // Reads the named definition. A name missing from the catalogue loads nothing (preview and
    // print then do nothing); an unreadable one shows "报表打开失败！" and returns false.
    bool loadReport();
    const std::optional<ReportDefinition> &definition() const { return m_definition; }

    void preview();
    void printReport();
    void printSetup();
    void exportPdf();

private:
    bool printerInstalled();
    // Whether the loaded definition gives pages; one that would come out blank says why first.
    bool printable();

    QPushButton *m_previewButton = nullptr;     // Button1 预览报表
    QPushButton *m_printButton = nullptr;       // Button2 打印报表
    QPushButton *m_printSetupButton = nullptr;  // Button3 打印设置
    QPushButton *m_quitButton = nullptr;        // Button4 退出
    QPushButton *m_exportPdfButton = nullptr;   // Button5 导出PDF
    Database &m_db;
    QString m_reportName;
    ReportData m_data;
    std::optional<ReportDefinition> m_definition;
};
