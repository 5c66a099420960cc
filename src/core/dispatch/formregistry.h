#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace vx {

// The table of every form key the dispatcher knows: which window class a key
// opens, or which job a worker key runs. Window classes and jobs register their
// makers at start (RegisterSystemWindows); a key whose class or job is not
// registered is known but not available yet.
namespace FormRegistry {

using WindowMaker = std::function<QWidget*()>;
using WorkerJob = std::function<void()>;

enum class KeyKind { Unknown, Window, Worker };

KeyKind kindOf(const QString& key);  // exact, case-sensitive match
// The window class a window key opens ("frmShortForm"); empty for other keys.
QString windowClassOf(const QString& key);
QStringList allKeys();

void registerWindowClass(const QString& windowClass, WindowMaker maker);
void registerWorker(const QString& key, WorkerJob job);
// Keys whose window class or job is not registered yet.
QStringList unavailableKeys();
bool isAvailable(const QString& key);

// Makes a window for a registered window key; nullptr when not available.
QWidget* makeWindow(const QString& key);
// The job of a registered worker key; empty when not available.
WorkerJob workerJob(const QString& key);

// The window worker jobs run in. A higher module registers it at start: given
// the key and its job, it makes the window, runs the job in it and closes it.
// Without one the dispatcher shows a plain wait window while a job runs.
using WorkerHost = std::function<void(const QString& key, const WorkerJob& job)>;
void registerWorkerHost(WorkerHost host);  // an empty host withdraws it
WorkerHost workerHost();

}  // namespace FormRegistry

}  // namespace vx
