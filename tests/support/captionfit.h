#pragma once

#include <QStringList>

class QWidget;

namespace vxtest {

// The one-line captions of window's labels and group boxes that its user
// cannot read in full: "objectName: text" of each shown caption wider than
// the room it has. Framed labels show values, not captions, and are left out.
QStringList cutCaptions(const QWidget* window);

}  // namespace vxtest
