#include "app/mainwindow/singleinstance.h"

#include "core/ui/prompt.h"

#include <QLockFile>

namespace vx {

std::unique_ptr<QLockFile> ClaimSingleInstance(const QString& programFolder) {
    auto lock = std::make_unique<QLockFile>(programFolder + QStringLiteral("/Vexmir.lock"));
    // Never stale by age: only a lock whose program has died is taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) return nullptr;
    return lock;
}

void TellAlreadyRunning() {
    PlatformMessageBox(QStringLiteral("Already Running !"), QStringLiteral("Vexmir"),
                       QStringLiteral("information"));
}

}  // namespace vx
