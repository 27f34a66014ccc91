// How finely a destination file system keeps modification times. A copy gets
// the source's time, but exFAT keeps 10 ms, FAT 2 s, NTFS and SMB 100 ns and
// sshfs whole seconds; compared to the nanosecond, every unchanged file there
// would look changed and be copied again on every run.
#pragma once

#include <cstdint>
#include <string>

namespace rc {

// Nanoseconds.
inline constexpr std::int64_t exactTimes = 1;
// The step is not known: a destination time that is the source's time cut or
// rounded to one of the steps media use counts as that time.
inline constexpr std::int64_t unknownStep = 0;

// The finest of the steps media use whose cut or rounding of "set" gives
// "read", or 0 when none does.
std::int64_t cutStep(std::int64_t set, std::int64_t read);

// The step, from those file systems use, that explains reading back "read"
// after setting "set": the finest whose cut or rounding of "set" is "read",
// else the finest with |set - read| below it. "set" has odd seconds and a
// fraction that no coarser step keeps, so that each step is told apart. A time
// that no step explains (the file system ignores it) is taken as exact.
std::int64_t stepExplaining(std::int64_t set, std::int64_t read);

// The time set by the probe below (nanoseconds since the epoch).
std::int64_t probeTime();

// The resolution of the file system of the open folder "fd": read back from a
// time set on a scratch file there when "mayWrite" (the file is removed
// again), otherwise, or when that fails, by the type of the file system;
// unknownStep where neither tells.
std::int64_t timeResolutionOf(int fd, bool mayWrite);

// Removes a scratch file made to find out what a medium keeps. SMB shares
// refuse to remove a file whose closing they have not finished yet: a few
// short tries, 100 ms in all.
void removeScratch(int fd, const std::string& name);

} // namespace rc
