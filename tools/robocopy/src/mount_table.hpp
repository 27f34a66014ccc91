// What the system's mount tables say about a folder: where an open folder
// lies within its file system (so that two paths into one file system, one
// through a bind mount of a sub-folder, can be compared), and whether a folder
// that /etc/fstab names as a mount point has anything mounted on it.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace rc {

struct MountEntry {
    dev_t dev = 0;
    std::string root;  // the mounted folder, as a path within its file system
    std::string point; // where it is mounted
};

// The entries of a mountinfo table ("/proc/self/mountinfo" layout), in order.
std::vector<MountEntry> readMountInfo(const std::string& path = "/proc/self/mountinfo");

// The mount points that an fstab file names (swap and "none" left out).
// The file read is "/etc/fstab" unless ROBOCOPY_FSTAB names another.
std::vector<std::string> fstabMountPoints();

// The path by which the open folder "fd" was reached, or empty.
std::string pathOf(int fd);

// Where the open folder "fd" lies within its file system: its device and its
// path from that file system's root, or nothing when the mount table does not
// tell (a folder the table has no mount for, a removed folder).
struct FsPlace {
    dev_t dev = 0;
    std::string path;
};
std::optional<FsPlace> placeInFileSystem(int fd, const std::vector<MountEntry>& mounts);

// The names leading from "outer" down to "inner" when both lie in one file
// system and "inner" is "outer" or below it (empty: the same folder).
std::optional<std::vector<std::string>> namesBelow(const FsPlace& inner, const FsPlace& outer);

// The folder of "fstab" that is "path" or lies above it and has nothing
// mounted on it (per "mounts"), or nothing. "path" is absolute and resolved.
std::optional<std::string> unmountedFstabPoint(const std::string& path,
                                               const std::vector<std::string>& fstab,
                                               const std::vector<MountEntry>& mounts);

// The folders of "fstab" below "root" (not "root" itself) that have nothing
// mounted on them, per "mounts".
std::vector<std::string> unmountedFstabPointsBelow(const std::string& root,
                                                   const std::vector<std::string>& fstab,
                                                   const std::vector<MountEntry>& mounts);

} // namespace rc
