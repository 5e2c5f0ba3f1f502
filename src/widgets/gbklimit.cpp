/*
 * Limits free text with Gbk::fits: apply gives an edit a validator that the edit owns, and
 * freeTextCombo puts one on an editable combo's line edit.
 */
#include "gbklimit.h"
#include <QComboBox>
#include "core/gbk.h"
#include <QLineEdit>

GbkLimit::GbkLimit(int maxBytes, QObject *parent)
    : QValidator(parent), m_maxBytes(maxBytes)
{
}

QValidator::State GbkLimit::validate(QString &input, int &) const
{
    // Invalid makes the edit refuse the change outright.
    return Gbk::fits(input, m_maxBytes) ? Acceptable : Invalid;
}

void GbkLimit::apply(QLineEdit *edit, int maxBytes)
{
    edit->setValidator(new GbkLimit(maxBytes, edit));
}

QComboBox *GbkLimit::freeTextCombo(const char *objectName, int maxBytes)
{
    auto *c = new QComboBox;
    c->setObjectName(objectName);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    apply(c->lineEdit(), maxBytes);
    return c;
}
