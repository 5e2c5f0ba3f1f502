#include "backgroundarea.h"
#include "help/artwork.h"
#include <QFileInfo>
#include <QPainter>

BackgroundArea::BackgroundArea(QWidget *parent)
    : QMdiArea(parent)
{
    setObjectName("MdiArea");
    // Closing a window brings back the one used before it, not the oldest one (the navigation
    // panel), which would cover the window the user was working in.
    setActivationOrder(QMdiArea::ActivationHistoryOrder);
}

bool BackgroundArea::usePicture(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    QPixmap picture(path);
    if (picture.isNull())
        return false;
    m_picture = picture;
    viewport()->update();
    return true;
}

void BackgroundArea::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const QRect r = viewport()->rect();
    if (!m_picture.isNull()) {
        p.drawPixmap(r, m_picture);
        return;
    }
    if (m_builtIn.size() != r.size())
        m_builtIn = Artwork::background(r.size());
    p.drawPixmap(r.topLeft(), m_builtIn);
}
