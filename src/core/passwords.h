// Operator passwords are kept only as Argon2id hashes (libsodium); files of old versions still hold
// plain ones until their upgrade hashes them.
#pragma once
#include <QString>

namespace Passwords {
// The login trims the typed password and takes at most maxBytes GBK bytes: a password stored with
// blanks at either end, or longer, could never be typed there again. Every window that sets a
// password holds it to this rule.
constexpr int maxBytes = 8;
inline const QString RuleText = QStringLiteral("口令不能以空格开头或结尾，且最多8个字符（4个汉字）。");
bool fitsLogin(const QString &password);

QString hash(const QString &password);
bool verify(const QString &storedHash, const QString &password);
bool isHash(const QString &stored);
// For files that still keep plain passwords: compares in constant time (both sides hashed to the
// same length first), so neither the content nor the length of the stored password leaks.
bool equalsPlain(const QString &storedPlain, const QString &password);
// Tests make many operators: the minimum cost keeps them fast. Never used by the program.
void useMinimumCostForTests();
}
