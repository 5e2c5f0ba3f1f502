#include "enternavigation.h"
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

void EnterNavigation::install(QWidget *window)
{
    auto *filter = new EnterNavigation(window);
    qApp->installEventFilter(filter);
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
    if (qobject_cast<QTextEdit *>(focus) || qobject_cast<QPlainTextEdit *>(focus))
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
    QWidget *next = focus->nextInFocusChain();
    while (next && next != focus && (!(next->focusPolicy() & Qt::TabFocus) || !next->isEnabled() || !next->isVisible()))
        next = next->nextInFocusChain();
    if (next) {
        // As after a Tab key: the style then draws the focus frame, so the user sees that the next
        // Enter presses the button now focused.
        next->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        next->setFocus(Qt::TabFocusReason);
    }
    return true;
}
