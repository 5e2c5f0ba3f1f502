// The stock-out window "物料出库登记": one document of items issued to a person of a department.
#pragma once
#include "documententry.h"

class CodeNameList;
class QComboBox;

class StockOutWindow : public DocumentEntryWindow {
    Q_OBJECT
public:
    explicit StockOutWindow(Database &db, QWidget *parent = nullptr);

    void fillPersons();    // the chosen department's persons
    void showLastIssue();  // 上次情况

protected:
    SaveResult saveDocument(const QList<DocumentLine> &lines) override;
    QString voucherName() const override { return QStringLiteral("物料出库单"); }
    QVariantMap voucherVariables(const QString &number) const override;
    void codeEmptied() override;
    void lineLoaded(const QString &code) override;
    void itemNotFound() override;
    void itemFound(const FoundItem &item) override;
    bool confirmQuantity(double quantity) override;
    void entryAccepted() override;

private:
    void showStock(const QString &code);

    CodeNameList *m_departmentList, *m_personList;
    QComboBox *m_reasonCombo, *m_orderCombo;
    QLineEdit *m_remarkEdit, *m_lastIssueEdit, *m_stockEdit;
};
