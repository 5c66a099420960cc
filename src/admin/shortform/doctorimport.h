#pragma once

#include <QString>

namespace vx {

// What copying the physicians of another year's data file came to.
struct DoctorImportOutcome {
    bool ok = false;
    int added = 0;
    QString reason;  // why nothing was imported (Thai), when ok is false
};

// Adds to the open year's Doctor table every physician of the data file at
// sourcePath whose code the year does not have yet, columns matched by name.
// The file is opened read-only on a connection of its own; its path never
// reaches SQL text. A file that is no year database, or any failure, changes
// nothing.
DoctorImportOutcome CopyMissingDoctors(const QString& sourcePath);

}  // namespace vx
