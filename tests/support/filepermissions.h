#pragma once

namespace vxtest {

// While it lives, file permissions bind this thread as they bind a user
// without privileges, also when the tests run as root, whom they never stop:
// root's override of file permissions is dropped from the thread's effective
// capabilities, and given back at the end. Anyone else is bound already.
class FilePermissionsBind {
public:
    FilePermissionsBind();
    ~FilePermissionsBind();
    FilePermissionsBind(const FilePermissionsBind&) = delete;
    FilePermissionsBind& operator=(const FilePermissionsBind&) = delete;

    // False when the override could not be dropped.
    bool holds() const { return holds_; }

private:
    bool dropped_ = false;
    bool holds_ = false;
};

}  // namespace vxtest
