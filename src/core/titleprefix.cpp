/*
 * Turns the stored title prefix bytes back into text. Each byte is XORed with the high byte of a
 * 16-bit key, and the key then advances from the stored byte, so scramble() and unscramble() undo
 * each other with the same Key.
 */
#include "titleprefix.h"
#include "gbk.h"

namespace TitlePrefix {
namespace {
constexpr Key programKey{0x5A3C, 0x3F1D, 0x1B27};
// "库房管理" in GBK, scrambled with programKey.
constexpr unsigned char storedPrefix[8] = {0xE5, 0x6E, 0xFC, 0x29, 0x7A, 0xDE, 0x0C, 0x6E};
constexpr int maxBytes = 100;

std::uint16_t nextKey(std::uint16_t key, unsigned char b, Key k)
{
    return static_cast<std::uint16_t>((key + b) * k.multiplier + k.addend);
}
}

QByteArray unscramble(const QByteArray &stored, Key k)
{
    QByteArray out;
    std::uint16_t key = k.seed;
    // Input past maxBytes is dropped, so both directions stop at 100 bytes.
    for (qsizetype i = 0; i < stored.size() && i < maxBytes; ++i) {
        const auto b = static_cast<unsigned char>(stored[i]);
        out.append(static_cast<char>(b ^ (key >> 8)));
        key = nextKey(key, b, k);
    }
    return out;
}

QByteArray scramble(const QByteArray &plain, Key k)
{
    QByteArray out;
    std::uint16_t key = k.seed;
    for (qsizetype i = 0; i < plain.size() && i < maxBytes; ++i) {
        const auto b = static_cast<unsigned char>(static_cast<unsigned char>(plain[i]) ^ (key >> 8));
        out.append(static_cast<char>(b));
        key = nextKey(key, b, k);
    }
    return out;
}

QString decode()
{
    return Gbk::decode(unscramble(QByteArray(reinterpret_cast<const char *>(storedPrefix), sizeof storedPrefix), programKey));
}
}
