// The push buttons of the windows: named for locks and tests, and pressed by Enter only while
// they have the focus (EnterNavigation moves the focus on; a default button would steal Enter).
#pragma once
#include <QString>

class QPushButton;
class QWidget;

namespace Buttons {
QPushButton *button(const char *objectName, const QString &text);
// A choice list with its 增加 button beside it, as one field of a form.
QWidget *withAddButton(QWidget *list, QPushButton *add);
}
