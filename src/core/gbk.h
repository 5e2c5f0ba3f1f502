// Widths of text in bytes of its GBK form: column widths and input limits count this way.
#pragma once
#include <QByteArray>
#include <QString>

namespace Gbk {
QByteArray encode(const QString &text);
QString decode(const QByteArray &bytes);
int byteLength(const QString &text);
inline bool fits(const QString &text, int maxBytes) { return byteLength(text) <= maxBytes; }
// The longest prefix of text that fits in maxBytes (never splits a character).
QString truncated(const QString &text, int maxBytes);
}
