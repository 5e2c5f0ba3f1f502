// Operator passwords are kept only as Argon2id hashes (libsodium).
#pragma once
#include <QString>

namespace Passwords {
QString hash(const QString &password);
bool verify(const QString &storedHash, const QString &password);
bool isHash(const QString &stored);
// Tests make many operators: the minimum cost keeps them fast. Never used by the program.
void useMinimumCostForTests();
}
