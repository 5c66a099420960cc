#include "yeardata/yearfile/yearfileinuse.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSysInfo>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace vx {

namespace {

constexpr std::chrono::minutes kRefreshEvery{1};
const QString kMarkerSuffix = QStringLiteral(".lock");

QString canonicalKey(const QString& yearFile) {
    return QFileInfo(yearFile).absoluteFilePath();
}

QString ownMarkerName() {
    QString host = QSysInfo::machineHostName();
    host.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    if (host.isEmpty()) host = QStringLiteral("host");
    return host + QLatin1Char('_') + QString::number(QCoreApplication::applicationPid()) +
           kMarkerSuffix;
}

// The markers this process holds, refreshed by one background thread so that a
// busy user-interface thread never lets them look abandoned.
class MarkerRegistry {
public:
    ~MarkerRegistry() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (refresher_.joinable()) refresher_.join();
        std::lock_guard lock(mutex_);
        held_.clear();
    }

    bool mark(const QString& yearFile) {
        std::lock_guard lock(mutex_);
        const QString key = canonicalKey(yearFile);
        if (held_.count(key)) return true;
        const QString folder = YearFileMarkerFolder(key);
        if (!QDir().mkpath(folder)) return false;
        auto marker = std::make_unique<QLockFile>(folder + QLatin1Char('/') + ownMarkerName());
        marker->setStaleLockTime(0);
        if (!marker->tryLock(0)) return false;
        held_.emplace(key, std::move(marker));
        if (!refresher_.joinable()) refresher_ = std::thread([this] { refreshLoop(); });
        return true;
    }

    void release(const QString& yearFile) {
        std::lock_guard lock(mutex_);
        const QString key = canonicalKey(yearFile);
        held_.erase(key);
        QDir().rmdir(YearFileMarkerFolder(key));  // only when no other marker is left
    }

private:
    void refreshLoop() {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, kRefreshEvery, [this] { return stopping_; })) {
            for (const auto& [key, marker] : held_) {
                QFile file(marker->fileName());
                if (file.open(QIODevice::ReadWrite))
                    file.setFileTime(QDateTime::currentDateTimeUtc(),
                                     QFileDevice::FileModificationTime);
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::map<QString, std::unique_ptr<QLockFile>> held_;
    std::thread refresher_;
};

MarkerRegistry& registry() {
    static MarkerRegistry instance;
    return instance;
}

// True when the marker file belongs to a live holder. A marker whose holder is
// gone is taken over and released, which removes it.
bool markerIsLive(const QString& markerFile) {
    QLockFile probe(markerFile);
    probe.setStaleLockTime(
        std::chrono::duration_cast<std::chrono::milliseconds>(kYearFileStaleAfter));
    if (probe.tryLock(0)) {
        probe.unlock();
        return false;
    }
    return probe.error() == QLockFile::LockFailedError;
}

}  // namespace

QString YearFileMarkerFolder(const QString& yearFile) {
    const QFileInfo info(yearFile);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
           QStringLiteral(".inuse");
}

bool MarkYearFileInUse(const QString& yearFile) {
    return registry().mark(yearFile);
}

void ReleaseYearFileInUse(const QString& yearFile) {
    registry().release(yearFile);
}

bool IsYearFileInUse(const QString& yearFile) {
    const QDir folder(YearFileMarkerFolder(yearFile));
    if (!folder.exists()) return false;
    bool live = false;
    for (const QFileInfo& info :
         folder.entryInfoList({QLatin1Char('*') + kMarkerSuffix}, QDir::Files | QDir::Hidden))
        if (markerIsLive(info.filePath())) live = true;
    return live;
}

}  // namespace vx
