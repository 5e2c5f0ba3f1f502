#include "buttons.h"
#include <QPushButton>

namespace Buttons {
QPushButton *button(const char *objectName, const QString &text)
{
    auto *b = new QPushButton(text);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    return b;
}
}
