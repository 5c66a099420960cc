#pragma once

#include <QString>

namespace vxtest {

// A disk whose flushes fail, for the SQLite files the program opens: once
// InstallFailingSyncDisk has run (before any connection opens), every file
// whose path holds the text a FailingSync names fails each sync with a disk
// I/O error while that FailingSync lives.
void InstallFailingSyncDisk();

class FailingSync {
public:
    explicit FailingSync(const QString& pathPart);
    ~FailingSync();
    FailingSync(const FailingSync&) = delete;
    FailingSync& operator=(const FailingSync&) = delete;
    // How many syncs failed meanwhile.
    int failed() const;
};

}  // namespace vxtest
