#include "writerwaitnotice.h"
#include "core/writerqueue.h"
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QThread>
#include <QVBoxLayout>

namespace WriterWaitNotice {
namespace {
QPointer<QWidget> notice;

QWidget *make()
{
    auto *w = new QWidget(QApplication::activeWindow(), Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    w->setObjectName(QStringLiteral("writerWaitNotice"));
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    auto *layout = new QVBoxLayout(w);
    auto *text = new QLabel(QStringLiteral("正在等待其他工作站完成保存……"), w);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    auto *bar = new QProgressBar(w);
    bar->setRange(0, 0);  // busy: how long the others take is not known
    bar->setTextVisible(false);
    layout->addWidget(bar);
    w->setStyleSheet(QStringLiteral("#writerWaitNotice { border: 1px solid palette(mid); background: palette(window); }"));
    w->adjustSize();
    if (QWidget *over = w->parentWidget())
        w->move(over->mapToGlobal(over->rect().center()) - w->rect().center());
    w->show();
    return w;
}

void update(bool waiting)
{
    // A connection of another thread (a background job) waits without a word.
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    if (!waiting) {
        if (notice)
            notice->close();
        return;
    }
    if (!notice)
        notice = make();
    // Only painting and the window system's own events: nothing the user does reaches a window in
    // the middle of its save.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
}

void install()
{
    WriterQueue::setNotice(update);
}

QWidget *shown()
{
    return notice.data();
}
}
