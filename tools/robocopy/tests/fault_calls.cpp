/*
 * Lets tests make four file system calls fail on demand. Each Call value owns a Plan of atomic
 * counters, so several copying threads can share it. armFault sets an error and a number of calls
 * that still succeed, fault is asked on every call, and disarmFaults clears the errors. The extern
 * "C" functions share the C library names; each asks fault and either sets errno and returns -1,
 * or makes the raw system call.
 */
#include "fault_calls.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace rctest {

namespace {

// error 0 means unarmed. after counts down the calls still allowed to succeed, and calls counts
// every call made.
struct Plan {
    std::atomic<int> error{0};
    std::atomic<int> after{0};
    std::atomic<int> calls{0};
};
Plan plans[static_cast<int>(Call::count)];

} // namespace

// The error this call is to fail with, or 0.
int fault(Call call) {
    Plan& plan = plans[static_cast<int>(call)];
    // Unarmed calls are counted too, so callsMade works without a fault.
    plan.calls.fetch_add(1);
    const int error = plan.error.load();
    if (error == 0) {
        return 0;
    }
    // fetch_sub returns the old value, so with after = 2 the first two calls succeed and the third
    // and every later call fail.
    return plan.after.fetch_sub(1) > 0 ? 0 : error;
}

bool armed(Call call) {
    return plans[static_cast<int>(call)].error.load() != 0;
}

void armFault(Call call, int error, int after) {
    Plan& plan = plans[static_cast<int>(call)];
    plan.after.store(after);
    plan.calls.store(0);
    // error is stored last, so fault never sees the error before after and calls are ready.
    plan.error.store(error);
}

void disarmFaults() {
    for (Plan& plan : plans) {
        plan.error.store(0);
        plan.calls.store(0);
    }
}

int callsMade(Call call) {
    return plans[static_cast<int>(call)].calls.load();
}

} // namespace rctest

using rctest::Call;

extern "C" ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset,
                                   size_t length, unsigned int flags) {
    if (const int error = rctest::fault(Call::copyRange)) {
        errno = error;
        return -1;
    }
    // Armed, it copies at most 1 MiB a call (the kernel may always copy less
    // than asked), so that a fault can come part-way through a file.
    if (rctest::armed(Call::copyRange)) {
        length = std::min<size_t>(length, 1 << 20);
    }
    // The raw syscall is used because calling copy_file_range by name would reach this function
    // again.
    return syscall(SYS_copy_file_range, in, inOffset, out, outOffset, length, flags);
}

extern "C" int fchown(int fd, uid_t owner, gid_t group) noexcept {
    if (const int error = rctest::fault(Call::fchown)) {
        errno = error;
        return -1;
    }
    return static_cast<int>(syscall(SYS_fchown, fd, owner, group));
}

extern "C" int fchmod(int fd, mode_t mode) noexcept {
    if (const int error = rctest::fault(Call::fchmod)) {
        errno = error;
        return -1;
    }
    return static_cast<int>(syscall(SYS_fchmod, fd, mode));
}

extern "C" int syncfs(int fd) noexcept {
    if (const int error = rctest::fault(Call::syncfs)) {
        errno = error;
        return -1;
    }
    return static_cast<int>(syscall(SYS_syncfs, fd));
}
