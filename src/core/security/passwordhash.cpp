/*
 * Hashes and checks user passwords with libsodium's Argon2id and still accepts plain values stored
 * before hashing. sodiumReady initialises the library once for the process. HashPassword and
 * VerifyPassword both upper-case the password before hashing, so letter case never matters.
 * VerifyPassword uses IsPasswordHash to choose between checking a hash and a case-insensitive
 * compare with a plain value.
 */
#include "core/security/passwordhash.h"

#include <sodium.h>

#include <mutex>

namespace vx {

namespace {

bool sodiumReady() {
    static std::once_flag once;
    static bool ready = false;
    // call_once runs the initialisation only once, even across threads. A failed start stays
    // failed, and every later hash or check then returns empty or false.
    std::call_once(once, [] { ready = sodium_init() >= 0; });
    return ready;
}

}  // namespace

QString HashPassword(const QString& password) {
    if (!sodiumReady()) return QString();
    const QByteArray plain = password.toUpper().toUtf8();
    // The buffer holds the whole encoded hash string with its terminating null, which fromLatin1
    // reads up to.
    char hashed[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(
            hashed, plain.constData(), static_cast<unsigned long long>(plain.size()),
            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
            crypto_pwhash_ALG_ARGON2ID13) != 0)
        return QString();
    return QString::fromLatin1(hashed);
}

bool IsPasswordHash(const QString& stored) {
    // Typed passwords are stored upper-cased, so no plain value starts this way.
    return stored.startsWith(QLatin1String("$argon2id$")) ||
           stored.startsWith(QLatin1String("$argon2i$"));
}

bool VerifyPassword(const QString& typed, const QString& stored) {
    // A plain stored value is compared directly, with no need for libsodium, so it still matches
    // even when sodium could not start.
    if (!IsPasswordHash(stored)) return stored.compare(typed.toUpper(), Qt::CaseInsensitive) == 0;
    if (!sodiumReady()) return false;
    const QByteArray plain = typed.toUpper().toUtf8();
    const QByteArray hashed = stored.toLatin1();
    return crypto_pwhash_str_verify(hashed.constData(), plain.constData(),
                                    static_cast<unsigned long long>(plain.size())) == 0;
}

}  // namespace vx
