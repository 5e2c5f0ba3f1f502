// How an input locked for the operator looks: tinted light blue, so the operator sees at once
// what may not be changed, with dark text that stays readable while the input is disabled.
#pragma once
#include <QColor>

class QWidget;

namespace LockedLook {
// Also the background of detail values that may not be changed a second time.
inline const QColor Background(185, 209, 234);
inline const QColor Text(20, 20, 20);
void apply(QWidget *input);
}
