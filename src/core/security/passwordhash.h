#pragma once

#include <QString>

namespace vx {

// Stored passwords are salted Argon2id hashes of the upper-cased password.
// An empty result means hashing failed (out of memory).
QString HashPassword(const QString& password);
// True when typed matches stored: a hash is verified against the upper-cased typed
// password; an old plain value is compared with it without regard to case.
bool VerifyPassword(const QString& typed, const QString& stored);
// True when stored is a hash made by HashPassword (not a plain old value).
bool IsPasswordHash(const QString& stored);

}  // namespace vx
