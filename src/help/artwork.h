// The program's built-in pictures, drawn here rather than shipped as files.
#pragma once
#include <QPixmap>

namespace Artwork {
QPixmap splash();                          // 500 × 270
QPixmap background(const QSize &size);     // behind the child windows
QPixmap banner(const QSize &size);         // across the navigation panel
QPixmap moduleIcon(const QString &caption, int size = 48);
QPixmap programIcon(int size = 48);
}
