#include "numericentryfilter.h"
#include <QLineEdit>

NumericEntryFilter::NumericEntryFilter(int decimals, QObject *parent)
    : QValidator(parent), m_decimals(decimals)
{
}

QValidator::State NumericEntryFilter::validate(QString &input, int &) const
{
    const qsizetype point = input.indexOf('.');
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input[i];
        if (c == '.' ? i != point || m_decimals == 0 : !c.isDigit())
            return Invalid;
    }
    if (point >= 0 && input.size() - point - 1 > m_decimals)
        return Invalid;
    return Acceptable;
}

void NumericEntryFilter::apply(QLineEdit *edit, int decimals)
{
    edit->setValidator(new NumericEntryFilter(decimals, edit));
}
