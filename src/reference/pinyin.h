// Pinyin initials of a text (the mnemonic code of material items), from the GBK form of each
// character: single bytes, the numbered forms (row 0xA2), full-width ASCII (0xA3), Greek (0xA6)
// and Hanyu Pinyin syllables of Chinese characters (ICU "Han-Latin", one fixed reading, ü as V).
// Invisible format characters give nothing, so initials(a + b) == initials(a) + initials(b).
#pragma once
#include <QString>

namespace Pinyin {
struct Options {
    bool wholeSyllables = false;  // a character gives its whole syllable instead of its first letter
    bool missingMark = true;      // a character without a value gives "?"
    bool keepSymbols = false;     // symbols stay instead of being dropped
    int limit = 255;
};
QString initials(const QString &text, const Options &options = {});
// The upper-case toneless syllable of one Chinese character, empty when it has none.
QString syllable(QChar c);
}
