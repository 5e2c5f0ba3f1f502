#include "lockedlook.h"
#include <QWidget>

namespace LockedLook {
void apply(QWidget *input)
{
    // A disabled input draws its text grey on whatever background it has: the text colour is set
    // for every state, the field inside a date or an editable list included.
    const QString type = QLatin1String(input->metaObject()->className());
    input->setStyleSheet(QStringLiteral("%1 { background-color: %2; color: %3; } %1 QLineEdit { color: %3; }")
                             .arg(type, Background.name(), Text.name()));
}
}
