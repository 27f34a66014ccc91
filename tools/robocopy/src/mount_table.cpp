/*
 * Turns the kernel's mountinfo table and the fstab file into lists that the rest of the program
 * compares against paths. An open folder's path comes from /proc/self/fd through pathOf, and
 * placeInFileSystem matches that path and the folder's device to a mount entry, then rebuilds the
 * path from that mount's root. namesBelow compares two such places. fstab points are resolved with
 * realpath so they match mountinfo points, which is what the unmounted-point checks rely on.
 */
#include "mount_table.hpp"

#include "paths.hpp"

#include "mount_tables.hpp"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace rc {

namespace {

// "path" without its leading "top" (both absolute and folded), as names.
std::vector<std::string> namesAfter(const std::string& path, const std::string& top) {
    std::vector<std::string> names;
    // A top of "/" keeps the whole path, since cutting one character would drop the leading slash
    // the split ignores anyway; "/mnt/a/b" under "/mnt" gives "a" and "b", and empty pieces from
    // doubled slashes are skipped.
    std::istringstream rest(path.substr(top == "/" ? 0 : top.size()));
    std::string name;
    while (std::getline(rest, name, '/')) {
        if (!name.empty()) {
            names.push_back(name);
        }
    }
    return names;
}

} // namespace

namespace {

// The whole of a small text file, or nothing when it cannot be read.
std::string fileText(const char* path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

std::vector<MountEntry> readMountInfo(const std::string& path) {
    std::vector<MountEntry> out;
    for (auto& line : mounttables::mountInfoEntries(fileText(path.c_str()))) {
        out.push_back(
            {makedev(line.major, line.minor), std::move(line.root), std::move(line.point)});
    }
    return out;
}

std::vector<std::string> fstabMountPoints() {
    // An empty ROBOCOPY_FSTAB counts as unset.
    const char* override = std::getenv("ROBOCOPY_FSTAB");
    std::vector<std::string> out;
    for (const std::string& point : mounttables::fstabMountPoints(
             fileText(override != nullptr && *override != '\0' ? override : "/etc/fstab"))) {
        // The mount table shows where a mount point leads, links resolved.
        char real[PATH_MAX];
        // A point that realpath cannot resolve, such as a missing folder, is kept as its absolute
        // path so it can still be reported as unmounted.
        out.push_back(realpath(point.c_str(), real) != nullptr ? std::string(real)
                                                               : absolutePath(point));
    }
    return out;
}

std::string pathOf(int fd) {
    char buffer[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
    // readlink does not end the buffer with a zero, so a result that fills the buffer may be cut
    // short and is refused; the length n is used below.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer || buffer[0] != '/') {
        return {}; // not reachable from here, or "(deleted)" and the like
    }
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::optional<FsPlace> placeInFileSystem(int fd, const std::vector<MountEntry>& mounts) {
    struct stat st {};
    const std::string path = pathOf(fd);
    if (path.empty() || fstat(fd, &st) != 0) {
        return std::nullopt;
    }
    // The mount the folder was reached through: the longest mount point above
    // it on its device; of mounts stacked on one point the last one counts.
    const MountEntry* best = nullptr;
    for (const MountEntry& entry : mounts) {
        if (entry.dev == st.st_dev && isWithin(path, entry.point) &&
            (best == nullptr || entry.point.size() >= best->point.size())) {
            best = &entry;
        }
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    // With path "/mnt/usb/docs", a best point of "/mnt/usb" and a root of "/sub", the place is
    // "/sub/docs".
    FsPlace place{st.st_dev, best->root};
    for (const std::string& name : namesAfter(path, best->point)) {
        place.path = joinPath(place.path, name);
    }
    return place;
}

std::optional<std::vector<std::string>> namesBelow(const FsPlace& inner, const FsPlace& outer) {
    // Places on different devices, or an inner one outside the outer one, share no chain of names.
    if (inner.dev != outer.dev || !isWithin(inner.path, outer.path)) {
        return std::nullopt;
    }
    return namesAfter(inner.path, outer.path);
}

namespace {

bool mountedOn(const std::string& point, const std::vector<MountEntry>& mounts) {
    for (const MountEntry& entry : mounts) {
        if (entry.point == point) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<std::string> unmountedFstabPoint(const std::string& path,
                                               const std::vector<std::string>& fstab,
                                               const std::vector<MountEntry>& mounts) {
    for (const std::string& point : fstab) {
        // "/" is skipped; the first matching point in fstab order is the one returned.
        if (point != "/" && isWithin(path, point) && !mountedOn(point, mounts)) {
            return point;
        }
    }
    return std::nullopt;
}

std::vector<std::string> unmountedFstabPointsBelow(const std::string& root,
                                                   const std::vector<std::string>& fstab,
                                                   const std::vector<MountEntry>& mounts) {
    std::vector<std::string> out;
    for (const std::string& point : fstab) {
        // Only points strictly below root count, so root's own mount state is judged elsewhere.
        if (point != root && isWithin(point, root) && !mountedOn(point, mounts)) {
            out.push_back(point);
        }
    }
    return out;
}

} // namespace rc
