#pragma once

#include <QList>
#include <QString>

namespace vx {

// A place where a live record names a code, and the message that forbids
// deleting the code while it does.
struct CodeUsage {
    QString table;
    QString column;
    QString liveCondition;  // a fixed condition; empty when every row counts
    QString message;
};

// The message of the first usage whose table names code; empty when none does.
// Runs on DataConnection; throws DataError.
QString CodeUsageMessage(const QList<CodeUsage>& usages, const QString& code);

}  // namespace vx
