// The shared look of the backup and restore windows: a framed notice above two buttons.
#pragma once
#include <QString>

class QPushButton;
class QWidget;

namespace MaintenanceWindow {
inline const QString BackupFilter = QStringLiteral("备份文件 (*.kvb)");
QPushButton *button(const char *name, const QString &text);
// Lays out window: the notice in a frame (red when warning), then `below` when given, then action and
// quit at the bottom right.
void lay(QWidget *window, const QString &notice, bool warning, QPushButton *action, QPushButton *quit,
         QWidget *below = nullptr);
}
