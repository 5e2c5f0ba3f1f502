// The MDI area with a picture stretched over it behind the child windows.
#pragma once
#include <QMdiArea>
#include <QPixmap>

class BackgroundArea : public QMdiArea {
    Q_OBJECT
public:
    explicit BackgroundArea(QWidget *parent = nullptr);
    bool usePicture(const QString &path);
    bool hasOwnPicture() const { return !m_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;   // the operator's picture, if any
    QPixmap m_builtIn;   // drawn for the current size
};
