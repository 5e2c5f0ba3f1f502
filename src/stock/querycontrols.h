// Controls the query windows share, so their dates look and behave alike.
#pragma once
#include <QString>

class QDateEdit;

namespace QueryControls {
// A date picker starting at today, shown as 2024-03-15, with a calendar to pick from.
QDateEdit *datePicker(const char *objectName);
}
