// The picture shown while the program starts; it takes no input.
#pragma once
#include <QWidget>

class SplashScreen : public QWidget {
    Q_OBJECT
public:
    SplashScreen();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QPixmap m_picture;
};
