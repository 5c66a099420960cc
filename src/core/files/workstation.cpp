#include "core/files/workstation.h"

#include <QCoreApplication>
#include <QSysInfo>

#include <cerrno>
#include <csignal>

namespace vx {

namespace {

QString& workstationOverride() {
    static QString name;
    return name;
}

}  // namespace

QString WorkstationNameOf(const QString& host, const QByteArray& bootId) {
    if (bootId.isEmpty()) return host;
    return host + QLatin1Char('+') +
           QString::fromLatin1(bootId).remove(QLatin1Char('-')).left(8).toLower();
}

QString WorkstationName() {
    if (!workstationOverride().isEmpty()) return workstationOverride();
    static const QString name =
        WorkstationNameOf(QSysInfo::machineHostName(), QSysInfo::bootUniqueId());
    return name;
}

void SetWorkstationName(const QString& name) {
    workstationOverride() = name;
}

QString OwnerTag() {
    return QString::number(QCoreApplication::applicationPid()) + QLatin1Char('@') +
           WorkstationName();
}

bool ProcessEnded(qint64 pid) {
    // A process of another user answers EPERM: it runs.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

bool IsAbandonedHere(const QString& tag) {
    const qsizetype at = tag.indexOf(QLatin1Char('@'));
    if (at <= 0) return false;
    bool isNumber = false;
    const qint64 pid = tag.left(at).toLongLong(&isNumber);
    if (!isNumber || pid <= 0) return false;
    return tag.mid(at + 1) == WorkstationName() && ProcessEnded(pid);
}

}  // namespace vx
