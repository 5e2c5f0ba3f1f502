#include "enternavigation.h"
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {
const char *const OwnEnter = "karvelOwnEnter";
}

void EnterNavigation::install(QWidget *window)
{
    auto *filter = new EnterNavigation(window);
    qApp->installEventFilter(filter);
}

void EnterNavigation::leaveEnterTo(QWidget *field)
{
    field->setProperty(OwnEnter, true);
}

bool EnterNavigation::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    auto *focus = qobject_cast<QWidget *>(watched);
    auto *window = qobject_cast<QWidget *>(parent());
    if (!focus || !window || focus != QApplication::focusWidget() || !window->isAncestorOf(focus))
        return false;
    // Multi-line texts keep Enter for their line breaks.
    if (qobject_cast<QTextEdit *>(focus) || qobject_cast<QPlainTextEdit *>(focus) || focus->property(OwnEnter).toBool())
        return false;
    if (auto *button = qobject_cast<QAbstractButton *>(focus)) {
        button->click();
        return true;
    }
    // A grid keeps Enter, also while one of its cells is being typed into: the grid then takes
    // the value.
    for (QWidget *w = focus; w && w != window; w = w->parentWidget())
        if (w->inherits("QAbstractItemView"))
            return false;
    // A combo box or a date field hands its focus to the field inside it: neither it nor its inner
    // parts are "next" to that field.
    const auto takesFocusAway = [focus](QWidget *w) {
        QWidget *target = w;
        while (target->focusProxy())
            target = target->focusProxy();
        return target != focus && !w->isAncestorOf(focus) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled()
            && w->isVisible();
    };
    QWidget *next = focus->nextInFocusChain();
    while (next && next != focus && !takesFocusAway(next))
        next = next->nextInFocusChain();
    if (next) {
        // As after a Tab key: the style then draws the focus frame, so the user sees that the next
        // Enter presses the button now focused.
        next->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        next->setFocus(Qt::TabFocusReason);
    }
    return true;
}
