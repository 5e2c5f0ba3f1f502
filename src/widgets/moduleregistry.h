// One window per module inside the MDI area: created on first use, brought forward after,
// forgotten when it closes.
#pragma once
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>

class QMdiArea;

class ModuleRegistry {
public:
    using Factory = std::function<QWidget *()>;
    // A window with this property set to true gets a frame with the system menu and the close
    // button only (no minimise or maximise).
    static constexpr const char *SystemMenuOnly = "systemMenuOnly";
    explicit ModuleRegistry(QMdiArea *area) : m_area(area) {}

    void add(const QString &module, Factory factory);
    bool has(const QString &module) const { return m_factories.contains(module); }
    // Creates the module's window or brings the existing one to the front; nullptr for an unknown module.
    QWidget *open(const QString &module);
    QWidget *window(const QString &module) const { return m_windows.value(module); }

private:
    QMdiArea *m_area;
    QHash<QString, Factory> m_factories;
    QHash<QString, QPointer<QWidget>> m_windows;
};
