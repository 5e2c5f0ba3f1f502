/*
 * Hashes, checks and compares operator passwords with libsodium. hash makes an Argon2 string that
 * verify checks. isHash tells such strings from stored plain text by their prefix, and equalsPlain
 * compares plain text by digest. Each method that calls libsodium runs init first.
 */
#include "passwords.h"
#include "dberror.h"
#include "gbk.h"
#include <sodium.h>
#include <stdexcept>

namespace {
bool minimumCost = false;

void init()
{
    // sodium_init runs only on the first call; the static keeps its result, so a failure throws on
    // every later call too.
    static const int ok = sodium_init();
    if (ok < 0)
        throw std::runtime_error("libsodium cannot be initialised");
}
}

namespace Passwords {

bool fitsLogin(const QString &password)
{
    // Rejects surrounding spaces, which a trimmed typed password could never match, and any text
    // longer than maxBytes in GBK bytes.
    return password == password.trimmed() && Gbk::fits(password, maxBytes);
}

QString hash(const QString &password)
{
    init();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // Both limits follow minimumCost, which only useMinimumCostForTests sets, process-wide.
    const auto ops = minimumCost ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const auto mem = minimumCost ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()), ops, mem) != 0)
        throw DbError(QStringLiteral("口令加密失败（内存不足）。"));
    return QString::fromLatin1(out);
}

bool verify(const QString &storedHash, const QString &password)
{
    if (!isHash(storedHash))
        return false;
    init();
    const QByteArray h = storedHash.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size())) == 0;
}

bool isHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}

bool equalsPlain(const QString &storedPlain, const QString &password)
{
    init();
    // Digests give both texts the same fixed length, so sodium_memcmp compares equal-sized buffers
    // in constant time, whatever the lengths of the passwords.
    auto digest = [](const QString &text) {
        const QByteArray utf8 = text.toUtf8();
        QByteArray out(crypto_generichash_BYTES, Qt::Uninitialized);
        crypto_generichash(reinterpret_cast<unsigned char *>(out.data()), size_t(out.size()),
                           reinterpret_cast<const unsigned char *>(utf8.constData()), size_t(utf8.size()), nullptr, 0);
        return out;
    };
    const QByteArray a = digest(storedPlain);
    const QByteArray b = digest(password);
    return sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

void useMinimumCostForTests()
{
    minimumCost = true;
}
}
