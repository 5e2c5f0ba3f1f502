// The stock-in window "物料入库登记": one document of items received from a supplier.
#pragma once
#include "documententry.h"

class CodeNameList;

class StockInWindow : public DocumentEntryWindow {
    Q_OBJECT
public:
    explicit StockInWindow(Database &db, QWidget *parent = nullptr);

    void showLowestPrice();   // 最低价
    void showHighestPrice();  // 最高价

protected:
    SaveResult saveDocument(const QList<DocumentLine> &lines) override;
    QString voucherName() const override { return QStringLiteral("物料入库单"); }
    QVariantMap voucherVariables(const QString &number) const override;
    void codeEmptied() override;
    void itemFound(const FoundItem &item) override;

private:
    CodeNameList *m_supplierList;
    QLineEdit *m_invoiceEdit, *m_remarkEdit;
};
