#include "querycontrols.h"
#include <QDateEdit>
#include <QPushButton>

namespace QueryControls {
QDateEdit *datePicker(const char *objectName)
{
    auto *d = new QDateEdit(QDate::currentDate());
    d->setObjectName(objectName);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

QPushButton *button(const char *objectName, const QString &text)
{
    auto *b = new QPushButton(text);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    return b;
}
}
