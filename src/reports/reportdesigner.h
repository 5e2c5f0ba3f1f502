// The report designer "1报表编辑器": page settings, text bands and table columns of a definition,
// with a live preview on the data and variables it was opened with.
#pragma once
#include "reportdata.h"
#include "reportdefinition.h"
#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPrintPreviewWidget;
class QPrinter;
class QTableWidget;
class QTimer;

class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    ReportDesigner(const ReportDefinition &definition, const ReportData &data, QWidget *parent = nullptr);
    ~ReportDesigner() override;

    // The definition as the controls show it now.
    ReportDefinition definition() const;
    // Test and tool access to the editors: the band tables ("title", "pageHeader", "summary",
    // "pageFooter") and the column table ("columns").
    QTableWidget *table(const QString &name) const;
    void refreshPreview();

private:
    QWidget *pagePage();
    QWidget *bandPage(const QString &name, const ReportBand &band);
    QWidget *columnsPage();
    QWidget *tableEditor(QTableWidget *table, const std::function<void(int)> &addRow);
    void load(const ReportDefinition &definition);
    ReportBand band(const QString &name) const;

    ReportData m_data;
    QPrinter *m_printer;
    QPrintPreviewWidget *m_preview;
    QTimer *m_refresh;
    QComboBox *m_pageSize;
    QComboBox *m_orientation;
    QList<QDoubleSpinBox *> m_margins;
    QDoubleSpinBox *m_tableFont;
    QLineEdit *m_dataSet;
    QHash<QString, QTableWidget *> m_tables;
};

// Rows of sample values for the fields a definition names, for designing without real data.
RowSet sampleRows(const ReportDefinition &definition, int count = 5);
