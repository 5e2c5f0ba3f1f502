// Runs a window's handler so that an engine error ends only the handler: the general error box
// shows the engine's message and the program goes on. No exception unwinds through Qt.
#pragma once
#include "core/dberror.h"
#include "messages.h"
#include <QObject>
#include <exception>

template <typename Handler>
void guarded(QWidget *window, Handler &&handler)
{
    try {
        handler();
    } catch (const DbError &e) {
        Messages::engineError(window, e.message());
    } catch (const std::exception &e) {
        Messages::engineError(window, QString::fromUtf8(e.what()));
    }
}

// Connects a signal to a handler that runs guarded in window.
template <typename Sender, typename Signal, typename Handler>
void connectGuarded(Sender *sender, Signal signal, QWidget *window, Handler handler)
{
    QObject::connect(sender, signal, window, [window, handler] { guarded(window, handler); });
}
