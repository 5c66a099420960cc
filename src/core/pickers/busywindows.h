#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace vx {

// The hourglass on every window that is open while a modal picker runs; the
// picker, created afterwards, keeps the arrow. The pointers come back when this
// goes out of scope, whatever way the picker ended.
class BusyWindows {
public:
    BusyWindows();
    ~BusyWindows();
    BusyWindows(const BusyWindows&) = delete;
    BusyWindows& operator=(const BusyWindows&) = delete;

private:
    QList<QPointer<QWidget>> windows_;
};

}  // namespace vx
