#include "runtime/posix/absent_disk.hpp"

#include "runtime/posix/paths.hpp"

#include "common/mount_tables.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace rt::posix {

namespace {

// Both tables are small; anything longer than this is not read further.
constexpr std::size_t tableLimit = 1 << 20;

// The content of a plain file, read without waiting on anything else; nothing when it
// cannot be read.
std::optional<std::string> readTable(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string text;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        char buffer[8192];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0 || text.size() >= tableLimit) {
                break;
            }
            text.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return text;
}

// An absolute path without ".", "..", doubled or trailing "/", taken as written.
std::string lexicallyNormal(const std::string& path) {
    if (!path.empty() && path[0] == '/') {
        return mounttables::lexicallyNormal(path);
    }
    char cwd[PATH_MAX];
    return mounttables::lexicallyNormal(path, ::getcwd(cwd, sizeof cwd) ? cwd : "/");
}

// The path with the links of its existing part resolved: the deepest folder above it
// (or itself) that exists, resolved, followed by the rest as written.
std::string resolvedAsFarAsItExists(const std::string& normal) {
    std::string head = normal;
    std::string rest;
    while (true) {
        if (char* real = ::realpath(head.c_str(), nullptr)) {
            std::string resolved = real;
            std::free(real);
            return lexicallyNormal(resolved + rest);
        }
        const auto slash = head.rfind('/');
        if (head == "/" || slash == std::string::npos) {
            return normal;
        }
        rest = head.substr(slash) + rest;
        head = slash == 0 ? "/" : head.substr(0, slash);
    }
}

bool atOrBelow(const std::string& path, const std::string& mountPoint) {
    return path == mountPoint ||
           (path.size() > mountPoint.size() &&
            path.compare(0, mountPoint.size(), mountPoint) == 0 && path[mountPoint.size()] == '/');
}

// The mount points of both tables, folded.
std::vector<std::string> fstabMountPoints(const std::string& text) {
    std::vector<std::string> points = mounttables::fstabMountPoints(text);
    for (std::string& point : points) {
        point = lexicallyNormal(point);
    }
    return points;
}

std::vector<std::string> mountInfoMountPoints(const std::string& text) {
    std::vector<std::string> points;
    for (const mounttables::MountInfoEntry& entry : mounttables::mountInfoEntries(text)) {
        points.push_back(lexicallyNormal(entry.point));
    }
    return points;
}

} // namespace

bool onAbsentDisk(const std::string& path) {
    if (path.empty() || holdsNul(path)) {
        return false;
    }
    const char* tablePath = std::getenv("DS_FSTAB");
    const auto fstab = readTable(tablePath && *tablePath ? tablePath : "/etc/fstab");
    if (!fstab) {
        return false; // no table: no disk is expected anywhere
    }
    const std::vector<std::string> expected = fstabMountPoints(*fstab);
    if (expected.empty()) {
        return false;
    }
    const auto mountInfo = readTable("/proc/self/mountinfo");
    const std::vector<std::string> mounted =
        mountInfo ? mountInfoMountPoints(*mountInfo) : std::vector<std::string>{"/"};

    const std::string asWritten = lexicallyNormal(path);
    const std::string resolved = resolvedAsFarAsItExists(asWritten);
    for (const std::string& point : expected) {
        if (point == "/" || std::find(mounted.begin(), mounted.end(), point) != mounted.end()) {
            continue;
        }
        if (atOrBelow(asWritten, point) || atOrBelow(resolved, point)) {
            return true;
        }
    }
    return false;
}

} // namespace rt::posix
