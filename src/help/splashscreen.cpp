#include "splashscreen.h"
#include "artwork.h"
#include <QGuiApplication>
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
}

void SplashScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(rect(), m_picture);
}
