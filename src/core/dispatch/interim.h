#pragma once
// Interim stand-in until the data-access module lands.
#include <QSqlDatabase>
#include "core/state/sharedstate.h"
namespace vx {
inline bool TestDataConnection() { return DataConnection().isOpen(); }
}  // namespace vx
