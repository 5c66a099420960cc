/*
 * Returns the message of the first usage, in list order, whose table still holds the code under
 * its live condition.
 */
#include "admin/codeusage/codeusage.h"

#include "core/data/dataaccess.h"

namespace vx {

QString CodeUsageMessage(const QList<CodeUsage>& usages, const QString& code) {
    for (const CodeUsage& usage : usages)
        if (RecordExists(usage.table, usage.column, code, usage.liveCondition))
            return usage.message;
    return {};
}

}  // namespace vx
