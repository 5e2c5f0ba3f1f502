#include "moduleregistry.h"
#include <QChildEvent>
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
    if (!w) {
        const auto it = m_factories.constFind(module);
        if (it == m_factories.constEnd())
            return nullptr;
        QWidget *created = (*it)();
        created->setAttribute(Qt::WA_DeleteOnClose);
        const QSize client = created->size();
        QMdiSubWindow *sub = m_area->addSubWindow(new ModuleFrame(created));
        if (created->property(SystemMenuOnly).toBool())
            sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        sub->show();
        // The window asked for its client size; give the frame room around it and centre it.
        const QSize frame = sub->size() - created->size();
        sub->resize(client + frame);
        const QRect area = m_area->viewport()->rect();
        sub->move(std::max(0, (area.width() - sub->width()) / 2), std::max(0, (area.height() - sub->height()) / 2));
        w = created;
    }
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget())) {
        sub->showNormal();
        m_area->setActiveSubWindow(sub);
    }
    w->show();
    w->raise();
    return w;
}
