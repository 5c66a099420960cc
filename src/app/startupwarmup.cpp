#include "app/startupwarmup.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>

#include <dlfcn.h>

namespace vx {

namespace {

using namespace Qt::Literals::StringLiterals;

// libdbus finds the session bus by its address, by the socket in the runtime
// folder, or by asking dbus-launch (which may start one).
bool SessionBusMayAnswer() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(runtime + u"/bus"_s)) return true;
    return QFileInfo::exists(u"/usr/bin/dbus-launch"_s) ||
           !QStandardPaths::findExecutable(u"dbus-launch"_s).isEmpty();
}

}  // namespace

// fontconfig loads its configuration safely from two threads; libthai's shared
// breaker must be made before any Thai text is measured (StartProgram's
// beforeCaptions waits for this thread).
std::thread WarmUpTextSupport() {
    return std::thread([] {
        if (auto fcInit = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "FcInit"))) fcInit();
        void* thai = dlopen("libthai.so.0", RTLD_NOW);
        if (!thai) return;
        using FindBreaks = int (*)(void*, const unsigned char*, int*, size_t);
        if (auto findBreaks = reinterpret_cast<FindBreaks>(dlsym(thai, "th_brk_find_breaks"))) {
            // "สวัสดี" in TIS-620; no breaker given: libthai's shared one is made.
            const unsigned char text[] = {0xca, 0xc7, 0xd1, 0xca, 0xb4, 0xd5, 0};
            int breaks[8];
            findBreaks(nullptr, text, breaks, 8);
        }
        // The library stays loaded: Qt resolves the same functions from it.
    });
}

// A reader asked for a format no plugin names loads every plugin to ask it;
// Qt keeps the loaded plugins for the whole process and guards their loading.
std::thread WarmUpImagePlugins() {
    return std::thread([] {
        QBuffer nothing;
        QImageReader probe(&nothing, "png");
        probe.canRead();
    });
}

std::thread WarmUpMissingSessionBus() {
    if (SessionBusMayAnswer()) return {};
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    // Qt keeps the outcome for every later asker.
    return std::thread([] { QDBusConnection::sessionBus(); });
}

}  // namespace vx
