// The report designer "1报表编辑器": page settings, text bands and table columns of a definition,
// with a live preview on the data and variables it was opened with.
#pragma once
#include "reportdata.h"
#include "reportdefinition.h"
#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPrintPreviewWidget;
class QPrinter;
class QSpinBox;
class QTableWidget;
class QTimer;

class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    ReportDesigner(const ReportDefinition &definition, const ReportData &data, QWidget *parent = nullptr);
    ~ReportDesigner() override;

    // The definition as the controls show it now.
    ReportDefinition definition() const;
    // Closes with OK only when the definition is within ReportLimits; otherwise says what is
    // wrong and stays open.
    void accept() override;
    // Test and tool access to the editors: the band tables ("title", "pageHeader", "summary",
    // "pageFooter"), the column table ("columns") and the label elements ("labelElements").
    QTableWidget *table(const QString &name) const;
    void refreshPreview();

private:
    QWidget *pagePage();
    QWidget *bandPage(const QString &name, const ReportBand &band);
    QWidget *columnsPage();
    QWidget *labelPage();
    void addLabelElement(int at, const LabelElement &element);
    void loadLabels(const LabelLayout &labels);
    LabelLayout labels() const;
    void showBlankReason();
    QWidget *tableEditor(QTableWidget *table, const std::function<void(int)> &addRow);
    void load(const ReportDefinition &definition);
    ReportBand band(const QString &name) const;

    ReportData m_data;
    QPrinter *m_previewPrinter;
    QPrintPreviewWidget *m_previewWidget;
    QLabel *m_previewProblemLabel;  // PreviewProblem: why the preview is blank
    QTimer *m_previewRefreshTimer;
    QComboBox *m_pageSizeBox;
    QComboBox *m_orientationBox;
    QList<QDoubleSpinBox *> m_marginSpins;  // left, top, right, bottom
    QDoubleSpinBox *m_tableFontSpin;
    QLineEdit *m_dataSetEdit;
    QHash<QString, QTableWidget *> m_editorTables;  // the four bands, "columns" and "labelElements"
    QCheckBox *m_labelSheetCheck;   // LabelSheet: the definition prints labels
    QCheckBox *m_labelRollCheck;    // LabelRoll: one label per page
    QDoubleSpinBox *m_labelWidthSpin;
    QDoubleSpinBox *m_labelHeightSpin;
    QSpinBox *m_labelColumnsSpin;
    QSpinBox *m_labelRowsSpin;
    QDoubleSpinBox *m_labelHorizontalGapSpin;
    QDoubleSpinBox *m_labelVerticalGapSpin;
};

// Rows of sample values for the fields a definition names, for designing without real data.
RowSet sampleRows(const ReportDefinition &definition, int count = 5);
