/*
 * Gives the backup and restore windows their common layout and buttons. button gives every shared
 * button a minimum width of 90 pixels. lay places the notice panel, an optional widget and the
 * button row in a new top-level layout on window, so window must not have a layout yet.
 */
#include "maintenancewindow.h"
#include "widgets/buttons.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace MaintenanceWindow {

QPushButton *button(const char *name, const QString &text)
{
    QPushButton *b = Buttons::button(name, text);
    b->setMinimumWidth(90);
    return b;
}

void lay(QWidget *window, const QString &notice, bool warning, QPushButton *action, QPushButton *quit, QWidget *below)
{
    auto *panel = new QFrame;
    panel->setObjectName("Panel1");
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    auto *text = new QLabel(notice);
    text->setObjectName("Label1");
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    QFont f = text->font();
    f.setPixelSize(16);
    text->setFont(f);
    if (warning)
        text->setStyleSheet(QStringLiteral("color: red"));
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(24, 24, 24, 24);
    panelLayout->addWidget(text);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(action);
    buttons->addWidget(quit);

    auto *layout = new QVBoxLayout(window);
    // Without a widget below, the panel takes the spare height; with one, that widget takes it.
    layout->addWidget(panel, below ? 0 : 1);
    if (below)
        layout->addWidget(below, 1);
    layout->addLayout(buttons);
    // The window starts larger when a widget is shown below: 560 × 400 instead of 420 × 180.
    window->resize(below ? 560 : 420, below ? 400 : 180);
}
}
