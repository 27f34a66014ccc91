#include "mount_table.hpp"

#include "paths.hpp"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace rc {

namespace {

// Mount tables write blanks, tabs, line ends and "\" as "\ooo" octal escapes.
std::string unescaped(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::strtol(digits.c_str(), nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// "path" without its leading "top" (both absolute and folded), as names.
std::vector<std::string> namesAfter(const std::string& path, const std::string& top) {
    std::vector<std::string> names;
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

std::vector<MountEntry> readMountInfo(const std::string& path) {
    std::vector<MountEntry> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, devText, root, point;
        if (!(fields >> id >> parent >> devText >> root >> point)) {
            continue;
        }
        const std::size_t colon = devText.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        MountEntry entry;
        entry.dev = makedev(std::strtoul(devText.c_str(), nullptr, 10),
                            std::strtoul(devText.c_str() + colon + 1, nullptr, 10));
        entry.root = unescaped(root);
        entry.point = unescaped(point);
        out.push_back(std::move(entry));
    }
    return out;
}

std::vector<std::string> fstabMountPoints() {
    const char* override = std::getenv("ROBOCOPY_FSTAB");
    std::ifstream in(override != nullptr && *override != '\0' ? override : "/etc/fstab");
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string what, point, type;
        if (!(fields >> what >> point) || what[0] == '#') {
            continue;
        }
        fields >> type;
        point = unescaped(point);
        if (point.empty() || point[0] != '/' || type == "swap") {
            continue;
        }
        // The mount table shows where a mount point leads, links resolved.
        char real[PATH_MAX];
        out.push_back(realpath(point.c_str(), real) != nullptr ? std::string(real)
                                                               : absolutePath(point));
    }
    return out;
}

std::string pathOf(int fd) {
    char buffer[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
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
    FsPlace place{st.st_dev, best->root};
    for (const std::string& name : namesAfter(path, best->point)) {
        place.path = joinPath(place.path, name);
    }
    return place;
}

std::optional<std::vector<std::string>> namesBelow(const FsPlace& inner, const FsPlace& outer) {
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
        if (point != root && isWithin(point, root) && !mountedOn(point, mounts)) {
            out.push_back(point);
        }
    }
    return out;
}

} // namespace rc
