/*
 * Converts text to and from GBK through Qt's codecs, and measures or cuts text without encoding
 * it, counting each UTF-16 unit below 0x80 as one byte and every other unit as two.
 */
#include "gbk.h"
#include <QStringDecoder>
#include <QStringEncoder>

namespace Gbk {

QByteArray encode(const QString &text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

QString decode(const QByteArray &bytes)
{
    QStringDecoder decoder("GBK");
    return decoder.decode(bytes);
}

int byteLength(const QString &text)
{
    int n = 0;
    for (const QChar c : text)
        n += c.unicode() < 0x80 ? 1 : 2;  // surrogate halves count as two each: over-strict, never under
    return n;
}

QString truncated(const QString &text, int maxBytes)
{
    int n = 0;
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        const int w = text[i].unicode() < 0x80 ? 1 : 2;
        // Stops before the first character that would pass the limit: "ab中" with 3 bytes keeps
        // "ab".
        if (n + w > maxBytes)
            break;
        n += w;
    }
    return text.left(i);
}
}
