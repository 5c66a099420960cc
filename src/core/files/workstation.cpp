#include "core/files/workstation.h"

#include <QCoreApplication>
#include <QSysInfo>

#include <cerrno>
#include <csignal>

namespace vx {

namespace {

// A machine and boot as a workstation id gives them; empty parts are unknown.
struct Workstation {
    QString host;
    QString boot;
    QString machine;
};

QString shortId(const QString& id) {
    return QString(id).remove(QLatin1Char('-')).left(8).toLower();
}

Workstation partsOf(const QString& id) {
    const qsizetype plus = id.lastIndexOf(QLatin1Char('+'));
    if (plus < 0) return {id, QString(), QString()};
    const QString rest = id.mid(plus + 1);
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    if (dot < 0) return {id.left(plus), rest, QString()};
    return {id.left(plus), rest.left(dot), rest.mid(dot + 1)};
}

QString idOf(const Workstation& station) {
    if (station.boot.isEmpty() && station.machine.isEmpty()) return station.host;
    QString id = station.host + QLatin1Char('+') + station.boot;
    if (!station.machine.isEmpty()) id += QLatin1Char('.') + station.machine;
    return id;
}

const Workstation& ownMachine() {
    static const Workstation own{QSysInfo::machineHostName(),
                                 shortId(QString::fromLatin1(QSysInfo::bootUniqueId())),
                                 shortId(QString::fromLatin1(QSysInfo::machineUniqueId()))};
    return own;
}

Workstation& workstationOverride() {
    static Workstation station;
    return station;
}

const Workstation& current() {
    const Workstation& set = workstationOverride();
    return set.host.isEmpty() ? ownMachine() : set;
}

}  // namespace

QString WorkstationIdOf(const QString& host, const QByteArray& bootId,
                        const QByteArray& machineId) {
    return idOf(
        {host, shortId(QString::fromLatin1(bootId)), shortId(QString::fromLatin1(machineId))});
}

QString WorkstationName() {
    return current().host;
}

QString WorkstationId() {
    return idOf(current());
}

QString ShownWorkstationName(const QString& workstationId) {
    return partsOf(workstationId).host;
}

void SetWorkstationName(const QString& workstationId) {
    Workstation station = partsOf(workstationId);
    if (station.boot.isEmpty()) station.boot = ownMachine().boot;
    if (station.machine.isEmpty()) station.machine = ownMachine().machine;
    station.boot = shortId(station.boot);
    station.machine = shortId(station.machine);
    workstationOverride() = station;
}

QString OwnerTag() {
    return QString::number(QCoreApplication::applicationPid()) + QLatin1Char('@') + WorkstationId();
}

bool ProcessEnded(qint64 pid) {
    // A process of another user answers EPERM: it runs.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

bool IsThisMachine(const QString& workstationId) {
    const Workstation named = partsOf(workstationId);
    const Workstation& here = current();
    return !named.host.isEmpty() && named.host == here.host &&
           (named.machine.isEmpty() || named.machine == here.machine);
}

bool IsAbandonedHere(const QString& tag) {
    const qsizetype at = tag.indexOf(QLatin1Char('@'));
    if (at <= 0) return false;
    bool isNumber = false;
    const qint64 pid = tag.left(at).toLongLong(&isNumber);
    if (!isNumber || pid <= 0) return false;
    const QString id = tag.mid(at + 1);
    if (!IsThisMachine(id)) return false;
    // No process outlives its machine's boot.
    const QString boot = partsOf(id).boot;
    if (!boot.isEmpty() && !current().boot.isEmpty() && boot != current().boot) return true;
    return ProcessEnded(pid);
}

}  // namespace vx
