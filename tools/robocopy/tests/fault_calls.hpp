// System calls of the copy program that a test can make fail, for faults
// that a real system gives only rarely (a copy_file_range that breaks off, a
// target refusing owners or permission bits, a flush that fails). The test
// program defines these calls itself, ahead of the C library; unarmed, they
// pass straight to the kernel.
#pragma once

namespace rctest {

enum class Call { copyRange, fchown, fchmod, syncfs, count };

// Makes "call" fail with "error" once it has succeeded "after" more times,
// and every time after that, until disarmed. Counts calls either way.
void armFault(Call call, int error, int after = 0);
void disarmFaults();
int callsMade(Call call);

// For the calls themselves: the error to fail with now (0: none), and
// whether a fault is armed.
int fault(Call call);
bool armed(Call call);

// Disarms every fault when the test's scope ends.
struct FaultGuard {
    FaultGuard() { disarmFaults(); }
    ~FaultGuard() { disarmFaults(); }
    FaultGuard(const FaultGuard&) = delete;
    FaultGuard& operator=(const FaultGuard&) = delete;
};

} // namespace rctest
