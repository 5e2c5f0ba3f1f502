#include "pinyin.h"
#include "core/gbk.h"
#include <QHash>
#include <memory>
#include <unicode/translit.h>
#include <unicode/unistr.h>

namespace Pinyin {
namespace {

// One transliterator per thread, created on first use (it costs about 90 ms), and the syllables
// already looked up, so a name typed key by key costs a few hash lookups.
struct SyllableSource {
    std::unique_ptr<icu::Transliterator> transliterator;
    QHash<char16_t, QString> cache;

    SyllableSource()
    {
        UParseError parseError;
        UErrorCode status = U_ZERO_ERROR;
        transliterator.reset(icu::Transliterator::createFromRules(
            "karvel-pinyin", icu::UnicodeString::fromUTF8("::Han-Latin; ::NFD; u \\u0308 > v; [:Mn:] > ; ::NFC; ::Upper;"),
            UTRANS_FORWARD, parseError, status));
        if (U_FAILURE(status))
            transliterator.reset();
    }

    QString lookup(QChar c)
    {
        const auto it = cache.constFind(c.unicode());
        if (it != cache.constEnd())
            return *it;
        QString result;
        if (transliterator) {
            icu::UnicodeString s(static_cast<UChar>(c.unicode()));
            transliterator->transliterate(s);
            result = QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length()).trimmed();
            for (const QChar r : result)
                if (r < 'A' || r > 'Z') {  // not turned into letters: no syllable
                    result.clear();
                    break;
                }
            if (result.size() > 6)
                result.clear();
        }
        cache.insert(c.unicode(), result);
        return result;
    }
};

SyllableSource &source()
{
    thread_local SyllableSource s;
    return s;
}

bool isAsciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Row 0xA2: the number a numbered form shows, or an empty text for the row's other codes.
QString numberedForm(unsigned char b2)
{
    struct Range {
        unsigned char first, last;
    };
    static const Range ranges[] = {{0xA1, 0xAA}, {0xB1, 0xC4}, {0xC5, 0xD8}, {0xD9, 0xE2}, {0xE5, 0xEE}, {0xF1, 0xFC}};
    for (const Range &r : ranges)
        if (b2 >= r.first && b2 <= r.last)
            return QString::number(b2 - r.first + 1);
    return QString();
}

const char *const greek[24] = {"A", "B", "G", "D", "E", "Z", "E", "TH", "I", "K", "L", "M",
                               "N", "X", "O", "P", "R", "S", "T", "U", "PH", "KH", "PS", "O"};
}

QString syllable(QChar c)
{
    return source().lookup(c);
}

QString initials(const QString &text, const Options &options)
{
    const QByteArray bytes = Gbk::encode(text);
    const QString missing = options.missingMark ? QStringLiteral("?") : QString();
    QString out;
    // Each GBK character (one or two bytes) stands for one character of text.
    qsizetype c = 0;
    const auto nextCharacter = [&] { c += c < text.size() && text[c].isHighSurrogate() ? 2 : 1; };
    for (qsizetype i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const auto b2 = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        if (b < 0x81 || b2 < 0x40) {
            if (options.keepSymbols || isAsciiAlnum(b))
                out += QChar(b).toUpper();
            ++i;
            nextCharacter();
            continue;
        }
        QString piece;
        if (b == 0xA2) {
            piece = b2 >= 0xA1 ? numberedForm(b2) : missing;
        } else if (b == 0xA3) {
            const unsigned char ascii = b2 - 0x80;
            if (options.keepSymbols || isAsciiAlnum(ascii))
                piece = QChar(ascii);
        } else if (b == 0xA6) {
            if (b2 >= 0xA1 && b2 <= 0xB8)
                piece = QString::fromLatin1(greek[b2 - 0xA1]);
            else if (b2 >= 0xC1 && b2 <= 0xD8)
                piece = QString::fromLatin1(greek[b2 - 0xC1]);
            else
                piece = missing;
        } else {
            const QString s = c < text.size() ? syllable(text[c]) : QString();
            piece = s.isEmpty() ? missing : options.wholeSyllables ? s : s.left(1);
        }
        out += piece;
        i += 2;
        nextCharacter();
    }
    return out.left(options.limit);
}
}
