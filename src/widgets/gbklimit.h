// Input limits counted in GBK bytes, as the data file's widths are.
#pragma once
#include <QValidator>

class QComboBox;
class QLineEdit;

class GbkLimit : public QValidator {
    Q_OBJECT
public:
    GbkLimit(int maxBytes, QObject *parent);
    State validate(QString &input, int &pos) const override;
    static void apply(QLineEdit *edit, int maxBytes);
    // An editable combo box for free text up to maxBytes; what is typed is never added to its list.
    static QComboBox *freeTextCombo(const char *objectName, int maxBytes);

private:
    int m_maxBytes;
};
