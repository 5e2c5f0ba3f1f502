#include "moduleregistry.h"
#include <QMdiArea>
#include <QMdiSubWindow>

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
        QMdiSubWindow *sub = m_area->addSubWindow(created);
        sub->setAttribute(Qt::WA_DeleteOnClose);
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
