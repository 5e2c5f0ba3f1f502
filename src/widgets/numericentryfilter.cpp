#include "numericentryfilter.h"
#include <QLineEdit>

NumericEntryFilter::NumericEntryFilter(int decimals, QObject *parent)
    : QValidator(parent), m_decimals(decimals)
{
}

// Cleans rather than refuses, so pasted text ends as a number too: only digits and the first
// point stay; a lone point becomes "0.0"; decimals past the limit are dropped.
QValidator::State NumericEntryFilter::validate(QString &input, int &pos) const
{
    QString cleaned;
    bool point = false, digit = false;
    for (const QChar c : input) {
        if (c.isDigit() && c.unicode() < 0x80) {
            cleaned += c;
            digit = true;
        } else if (c == '.' && !point && m_decimals > 0) {
            cleaned += c;
            point = true;
        }
    }
    if (!cleaned.isEmpty() && !digit) {
        cleaned = QStringLiteral("0.0");
        pos = std::min(int(cleaned.size()), pos + 1);
    } else if (point && cleaned.size() - cleaned.indexOf('.') - 1 > m_decimals) {
        // Typed: the one key too many goes; pasted: every decimal past the limit.
        cleaned.truncate(cleaned.indexOf('.') + 1 + m_decimals);
    }
    pos = std::min(pos, int(cleaned.size()));
    input = cleaned;
    return Acceptable;
}

void NumericEntryFilter::apply(QLineEdit *edit, int decimals)
{
    edit->setValidator(new NumericEntryFilter(decimals, edit));
}
