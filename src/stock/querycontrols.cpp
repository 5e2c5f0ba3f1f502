/*
 * Builds the query windows' date picker: today's date, yyyy-MM-dd display, calendar popup,
 * caller-chosen object name.
 */
#include "querycontrols.h"
#include <QDateEdit>

namespace QueryControls {
QDateEdit *datePicker(const char *objectName)
{
    auto *d = new QDateEdit(QDate::currentDate());
    d->setObjectName(objectName);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}
}
