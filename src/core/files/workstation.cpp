#include "core/files/workstation.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <ctime>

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

// The machine id systemd-machine-id-setup writes, read before the one D-Bus
// keeps (which Qt reads first and which may be a file of its own, left as the
// disk image had it when /etc/machine-id was made anew).
QByteArray ownMachineId() {
    QFile etc(QStringLiteral("/etc/machine-id"));
    if (etc.open(QIODevice::ReadOnly)) {
        const QByteArray id = etc.readLine(64).trimmed();
        static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{32}$"));
        if (hex.match(QString::fromLatin1(id)).hasMatch()) return id;
    }
    return QSysInfo::machineUniqueId();
}

const Workstation& ownMachine() {
    static const Workstation own{QSysInfo::machineHostName(),
                                 shortId(QString::fromLatin1(QSysInfo::bootUniqueId())),
                                 shortId(QString::fromLatin1(ownMachineId()))};
    return own;
}

std::chrono::nanoseconds sinceEpoch(const struct timespec& time) {
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

Workstation& workstationOverride() {
    static Workstation station;
    return station;
}

const Workstation& current() {
    const Workstation& set = workstationOverride();
    return set.host.isEmpty() ? ownMachine() : set;
}

// Another boot than this one's, where both are known.
bool isOfAnotherBoot(const Workstation& named) {
    return !named.boot.isEmpty() && !current().boot.isEmpty() && named.boot != current().boot;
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

MarkTime MarkTimeOf(const struct stat& entry) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceEpoch(entry.st_mtim)));
}

bool StampMarkTimeNow(int fd) {
    // Both times set to now, which writing the entry allows; setting the
    // modification time alone would need its owner.
    return ::futimens(fd, nullptr) == 0;
}

std::chrono::system_clock::time_point ThisBootBegan() {
    struct timespec now {};
    struct timespec sinceBoot {};
    ::clock_gettime(CLOCK_BOOTTIME, &sinceBoot);
    ::clock_gettime(CLOCK_REALTIME, &now);
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceEpoch(now) -
                                                                        sinceEpoch(sinceBoot)));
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

bool IsThisBoot(const QString& workstationId) {
    return IsThisMachine(workstationId) && !isOfAnotherBoot(partsOf(workstationId));
}

bool IsAbandonedHere(const QString& tag, const MarkTime& markedAt) {
    const qsizetype at = tag.indexOf(QLatin1Char('@'));
    if (at <= 0) return false;
    bool isNumber = false;
    const qint64 pid = tag.left(at).toLongLong(&isNumber);
    if (!isNumber || pid <= 0) return false;
    const QString id = tag.mid(at + 1);
    if (!IsThisMachine(id)) return false;
    // No process outlives its machine's boot; a boot that began after the
    // mark was last changed ended its process.
    if (isOfAnotherBoot(partsOf(id))) return markedAt && *markedAt < ThisBootBegan();
    return ProcessEnded(pid);
}

}  // namespace vx
