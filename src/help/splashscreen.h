// The picture shown while the program starts; it takes no input, and it gives way to the first
// other window that shows (a message box, the login), so it never hides one.
#pragma once
#include <QWidget>

class SplashScreen : public QWidget {
    Q_OBJECT
public:
    SplashScreen();

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QPixmap m_picture;
};
