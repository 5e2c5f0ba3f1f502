// Operator passwords are kept only as Argon2id hashes (libsodium); files of old versions still hold
// plain ones until their upgrade hashes them.
#pragma once
#include <QString>

namespace Passwords {
QString hash(const QString &password);
bool verify(const QString &storedHash, const QString &password);
bool isHash(const QString &stored);
// For files that still keep plain passwords: compares in constant time (both sides hashed to the
// same length first), so neither the content nor the length of the stored password leaks.
bool equalsPlain(const QString &storedPlain, const QString &password);
// Tests make many operators: the minimum cost keeps them fast. Never used by the program.
void useMinimumCostForTests();
}
