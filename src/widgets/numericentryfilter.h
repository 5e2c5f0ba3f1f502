// Quantity and price fields: digits and one decimal point, with at most `decimals` places.
// (A validator does not see setText(): windows put only numbers there.)
#pragma once
#include <QValidator>

class QLineEdit;

class NumericEntryFilter : public QValidator {
    Q_OBJECT
public:
    NumericEntryFilter(int decimals, QObject *parent);
    State validate(QString &input, int &pos) const override;
    static void apply(QLineEdit *edit, int decimals);

private:
    int m_decimals;
};
