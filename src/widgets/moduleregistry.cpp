#include "moduleregistry.h"
#include <QChildEvent>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {
// The MDI frame of one module window. A module window that closes itself (its own "退出") is
// deleted, yet a plain QMdiSubWindow would stay behind as an empty frame with its caption; this
// frame closes with its content.
class ModuleFrame : public QMdiSubWindow {
public:
    explicit ModuleFrame(QWidget *content) : m_content(content)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setWidget(content);
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // The area would hand a closing maximised frame's state on to the next window, even to
        // the navigation panel, which has no button to restore it.
        if (isMaximized())
            showNormal();
        QMdiSubWindow::closeEvent(event);
    }

    void childEvent(QChildEvent *event) override
    {
        QMdiSubWindow::childEvent(event);
        // While the frame itself is being destroyed no removal is reported, and a frame that
        // closed first is hidden already: only a content that went away alone gets here.
        if (event->removed() && event->child() == m_content && isVisible())
            close();
    }

private:
    QObject *m_content;
};
}

void ModuleRegistry::add(const QString &module, Factory factory)
{
    m_factories.insert(module, std::move(factory));
}

QWidget *ModuleRegistry::open(const QString &module)
{
    QPointer<QWidget> &w = m_windows[module];
    QMdiSubWindow *created = nullptr;
    QSize client;
    QPointer<QWidget> firstFocus;
    if (!w) {
        const auto it = m_factories.constFind(module);
        if (it == m_factories.constEnd())
            return nullptr;
        w = (*it)();
        w->setAttribute(Qt::WA_DeleteOnClose);
        client = w->size();
        // The field the window gave the focus to as it was built (操作员设置: 编号). Moving the
        // window into its frame clears that choice, and the frame would focus its first control.
        firstFocus = w->focusWidget();
        created = m_area->addSubWindow(new ModuleFrame(w));
        if (w->property(SystemMenuOnly).toBool())
            created->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    }
    auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    if (sub) {
        // Activating a window while another is maximised maximises it too; a module window opens
        // (and comes forward) normal, at its own size and place.
        sub->show();
        m_area->setActiveSubWindow(sub);
        sub->showNormal();
    }
    if (created) {
        // The window asked for its client size; give the frame room around it and centre it.
        const QSize frame = created->size() - w->size();
        created->resize(client + frame);
        const QRect area = m_area->viewport()->rect();
        created->move(std::max(0, (area.width() - created->width()) / 2), std::max(0, (area.height() - created->height()) / 2));
    }
    w->show();
    w->raise();
    if (firstFocus && w->isAncestorOf(firstFocus) && firstFocus->isVisible())
        firstFocus->setFocus(Qt::OtherFocusReason);
    return w;
}
