// The push buttons of the windows: named for locks and tests, and pressed by Enter only while
// they have the focus (EnterNavigation moves the focus on; a default button would steal Enter).
#pragma once
#include <QString>

class QPushButton;

namespace Buttons {
QPushButton *button(const char *objectName, const QString &text);
}
