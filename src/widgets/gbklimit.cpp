#include "gbklimit.h"
#include "core/gbk.h"
#include <QLineEdit>

GbkLimit::GbkLimit(int maxBytes, QObject *parent)
    : QValidator(parent), m_maxBytes(maxBytes)
{
}

QValidator::State GbkLimit::validate(QString &input, int &) const
{
    return Gbk::fits(input, m_maxBytes) ? Acceptable : Invalid;
}

void GbkLimit::apply(QLineEdit *edit, int maxBytes)
{
    edit->setValidator(new GbkLimit(maxBytes, edit));
}
