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
    return nullptr;
}

void TellAlreadyRunning() {
    PlatformMessageBox(QStringLiteral("Already Running !"), QStringLiteral("Vexmir"),
                       QStringLiteral("information"));
}

}  // namespace vx
