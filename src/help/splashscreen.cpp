#include "splashscreen.h"
#include "artwork.h"
#include <QApplication>
#include <QPainter>
#include <QScreen>

SplashScreen::SplashScreen()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_picture(Artwork::splash())
{
    setObjectName("SplashScreen");
    setWindowTitle(QStringLiteral("启动屏幕"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(500, 269);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    qApp->installEventFilter(this);
}

bool SplashScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Kept on top, the splash would stand in front of a box asking for an answer and the program
    // would look hung: it closes as soon as any other window is about to show.
    if (event->type() == QEvent::Show && watched != this && isVisible()) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && w->isWindow() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
            close();
    }
    return false;
}

void SplashScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(rect(), m_picture);
}
