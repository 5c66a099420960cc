#include "app/mainwindow/singleinstance.h"

#include "core/ui/prompt.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

namespace vx {

namespace {

QString canonicalFolder(const QString& programFolder) {
    const QFileInfo info(programFolder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

}  // namespace

QString SingleInstanceLockPath(const QString& programFolder) {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) return QString();
    const QByteArray key = QCryptographicHash::hash(canonicalFolder(programFolder).toUtf8(),
                                                    QCryptographicHash::Sha256)
                               .toHex()
                               .left(32);
    return QDir(runtime).filePath(QStringLiteral("vexmir-") + QString::fromLatin1(key) +
                                  QStringLiteral(".lock"));
}

std::unique_ptr<QLockFile> ClaimSingleInstance(const QString& programFolder) {
    const QString path = SingleInstanceLockPath(programFolder);
    auto lock = std::make_unique<QLockFile>(path);
    if (path.isEmpty()) return lock;
    // Never stale by age: only a lock whose program has died is taken over.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0) || lock->error() != QLockFile::LockFailedError) return lock;
    // QLockFile takes a lock as dead only when the host name and machine id
    // it records are this machine's, but this folder is this machine's alone
    // whatever the lock records (the machine id may have changed since). Its
    // holder keeps a kernel lock (flock) on the file for as long as it lives,
    // which removeStaleLockFile must take before it removes the file: the
    // kernel tells a living holder from a dead one. A lock with no record
    // yet is one being made now, its kernel lock taken just before its
    // record is written: it is left to its maker.
    if (lock->getLockInfo(nullptr, nullptr, nullptr) && lock->removeStaleLockFile() &&
        lock->tryLock(0))
        return lock;
    return nullptr;
}

void TellAlreadyRunning() {
    PlatformMessageBox(QStringLiteral("Already Running !"), QStringLiteral("Vexmir"),
                       QStringLiteral("information"));
}

}  // namespace vx
