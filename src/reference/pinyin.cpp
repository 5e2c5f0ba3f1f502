#include "pinyin.h"
#include <QHash>
#include <QStringEncoder>
#include <memory>
#include <unicode/translit.h>
#include <unicode/uchar.h>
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

// What one character gives, from its GBK bytes: a single byte stands for itself, two bytes are
// a numbered form, full-width ASCII, a Greek letter or a character with its pinyin syllable.
QString piece(const QByteArray &bytes, QStringView character, const Options &options)
{
    const QString missing = options.missingMark ? QStringLiteral("?") : QString();
    const auto b = static_cast<unsigned char>(bytes.size() > 0 ? bytes[0] : 0);
    const auto b2 = static_cast<unsigned char>(bytes.size() > 1 ? bytes[1] : 0);
    if (bytes.size() != 2 || b < 0x81 || b2 < 0x40) {
        // A character GBK cannot hold arrives as the conversion's replacement byte.
        const unsigned char single = bytes.size() == 1 ? b : '?';
        return options.keepSymbols || isAsciiAlnum(single) ? QString(QChar(single).toUpper()) : QString();
    }
    if (b == 0xA2)
        return b2 >= 0xA1 ? numberedForm(b2) : missing;
    if (b == 0xA3) {
        const unsigned char ascii = b2 - 0x80;
        return options.keepSymbols || isAsciiAlnum(ascii) ? QString(QChar(ascii)) : QString();
    }
    if (b == 0xA6) {
        if (b2 >= 0xA1 && b2 <= 0xB8)
            return QString::fromLatin1(greek[b2 - 0xA1]);
        if (b2 >= 0xC1 && b2 <= 0xD8)
            return QString::fromLatin1(greek[b2 - 0xC1]);
        return missing;
    }
    const QString s = character.size() == 1 ? syllable(character[0]) : QString();
    return s.isEmpty() ? missing : options.wholeSyllables ? s : s.left(1);
}
}

QString syllable(QChar c)
{
    return source().lookup(c);
}

QString initials(const QString &text, const Options &options)
{
    // Character by character, each encoded on its own: a character that takes no byte in GBK or
    // more than two can then never pull the following bytes out of step with the characters they
    // stand for, and the initials of a text are those of its characters one after the other.
    QStringEncoder gbk("GBK", QStringConverter::Flag::Stateless);
    QString out;
    for (qsizetype i = 0; i < text.size() && out.size() < options.limit;) {
        const bool pair = i + 1 < text.size() && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate();
        const QStringView character = QStringView(text).mid(i, pair ? 2 : 1);
        i += character.size();
        const char32_t code = pair ? QChar::surrogateToUcs4(character[0], character[1]) : character[0].unicode();
        // Invisible format characters (zero-width space and joiners, soft hyphen, variation
        // selectors, word joiner) show nothing, so they give nothing, whatever the switches.
        if (u_hasBinaryProperty(UChar32(code), UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
            continue;
        // A lone surrogate half is no character at all; GBK has nothing for it either, and the
        // conversion writes its usual replacement, the single byte '?'.
        const QByteArray bytes = QChar::isSurrogate(code) ? QByteArray("?") : QByteArray(gbk.encode(character));
        out += piece(bytes, character, options);
    }
    return out.left(options.limit);
}
}
