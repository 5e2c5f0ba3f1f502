// The title prefix shown before "Karvel" is kept scrambled in the program and decoded at start.
#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace TitlePrefix {
struct Key {
    std::uint16_t seed, multiplier, addend;
};
QByteArray unscramble(const QByteArray &stored, Key key);
QByteArray scramble(const QByteArray &plain, Key key);
// The program's own prefix (GBK text decoded).
QString decode();
}
