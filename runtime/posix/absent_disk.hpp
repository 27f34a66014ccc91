// Folders on a disk that is not there. On Windows a backup disk that is not plugged in
// takes its drive letter with it; on Linux its mount point stays behind as an empty
// folder on the system disk, where a backup would then land unseen. A folder counts as
// on an absent disk when it, or a folder above it, is named as a mount point in the file
// system table (/etc/fstab) and nothing is mounted there now.
//
// The table read is /etc/fstab, or the file that the environment variable DS_FSTAB names
// (for tests; read by the runtime only). The mount table is /proc/self/mountinfo. The
// path is looked at as written (made absolute) and with its links resolved as far as it
// exists, so a link to the mount point does not hide it.
#pragma once

#include <string>

namespace rt::posix {

// True when the folder (a POSIX path) lies at or below a mount point of the file
// system table that is not mounted. When the mount table cannot be read, every such
// mount point but "/" counts as not mounted: a backup is never made where a disk may
// be missing.
bool onAbsentDisk(const std::string& path);

} // namespace rt::posix
