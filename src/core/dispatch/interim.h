#pragma once
// Interim stand-ins until the data-access and password modules land.
#include <QString>
#include <QSqlDatabase>
#include "core/state/sharedstate.h"
namespace vx {
inline bool TestDataConnection() { return DataConnection().isOpen(); }
inline bool IsPasswordHash(const QString& stored) { return stored.startsWith(QStringLiteral("$argon2")); }
inline QString HashPassword(const QString& typed) { return typed.toUpper(); }
inline bool VerifyPassword(const QString& typed, const QString& stored) {
    return typed.toUpper() == stored.toUpper();
}
}  // namespace vx
