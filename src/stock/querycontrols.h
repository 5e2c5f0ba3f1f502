// Controls the query windows share, so their dates and buttons look and behave alike.
#pragma once
#include <QString>

class QDateEdit;
class QPushButton;

namespace QueryControls {
// A date picker starting at today, shown as 2024-03-15, with a calendar to pick from.
QDateEdit *datePicker(const char *objectName);
// A push button that Enter presses only while it has the focus.
QPushButton *button(const char *objectName, const QString &text);
}
