#include "support/filepermissions.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vxtest {

namespace {

// Reading and writing past permissions, and reading and searching past them.
constexpr unsigned kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// Sets the two overrides in this thread's effective set; capset, unlike the
// C library's set-id calls, changes the calling thread only.
bool setOverrides(bool on) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    if (on)
        data[0].effective |= kOverrides & data[0].permitted;
    else
        data[0].effective &= ~kOverrides;
    return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

FilePermissionsBind::FilePermissionsBind() {
    if (geteuid() != 0) {
        holds_ = true;
        return;
    }
    dropped_ = setOverrides(false);
    holds_ = dropped_;
}

FilePermissionsBind::~FilePermissionsBind() {
    if (dropped_) setOverrides(true);
}

}  // namespace vxtest
