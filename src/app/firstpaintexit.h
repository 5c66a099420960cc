#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <utility>

namespace vx {

// The start-up benchmark's hook: once the window's first expose has painted
// it, prints the monotonic clock (ns), runs beforeExit and ends the process at
// once. Header-only, so that the benchmark's bare Qt window uses it too.
class ExitAtFirstPaint : public QObject {
public:
    ExitAtFirstPaint(QWindow* window, std::function<void()> beforeExit = {},
                     QObject* parent = nullptr)
        : QObject(parent), beforeExit_(std::move(beforeExit)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Expose || !static_cast<QWindow*>(watched)->isExposed())
            return false;
        watched->removeEventFilter(this);
        QCoreApplication::sendEvent(watched, event);
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fflush(stdout);
        if (beforeExit_) beforeExit_();
        std::_Exit(0);
    }

private:
    std::function<void()> beforeExit_;
};

}  // namespace vx
