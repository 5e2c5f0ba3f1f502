/*
 * Makes the windows' push buttons and sets a choice list beside its add button as one row with no
 * margins.
 */
#include "buttons.h"
#include <QHBoxLayout>
#include <QPushButton>

namespace Buttons {
QPushButton *button(const char *objectName, const QString &text)
{
    auto *b = new QPushButton(text);
    b->setObjectName(objectName);
    // With auto-default off, the button never becomes a dialog's default button when it takes the
    // focus.
    b->setAutoDefault(false);
    return b;
}

QWidget *withAddButton(QWidget *list, QPushButton *add)
{
    auto *field = new QWidget;
    auto *row = new QHBoxLayout(field);
    row->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the list all the spare width, and the button keeps its own size.
    row->addWidget(list, 1);
    row->addWidget(add);
    return field;
}
}
