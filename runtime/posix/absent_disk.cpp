#include "runtime/posix/absent_disk.hpp"

#include "runtime/posix/paths.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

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

// "\040" (blank), "\011" (tab), "\012", "\134" (backslash): how both tables write
// characters that would split a field.
std::string decoded(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto octal = [&](std::size_t at) { return field[at] >= '0' && field[at] <= '7'; };
        if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) &&
            octal(i + 3)) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::vector<std::vector<std::string>> fieldsOfLines(const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        std::string word;
        while (words >> word) {
            fields.push_back(word);
        }
        if (!fields.empty() && fields[0][0] != '#') {
            lines.push_back(std::move(fields));
        }
    }
    return lines;
}

// An absolute path without ".", "..", doubled or trailing "/", taken as written.
std::string lexicallyNormal(const std::string& path) {
    std::string absolute = path;
    if (absolute.empty() || absolute[0] != '/') {
        char cwd[PATH_MAX];
        absolute = std::string(::getcwd(cwd, sizeof cwd) ? cwd : "/") + "/" + path;
    }
    std::vector<std::string> parts;
    std::istringstream in(absolute);
    std::string part;
    while (std::getline(in, part, '/')) {
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
            continue;
        }
        parts.push_back(part);
    }
    std::string normal;
    for (const std::string& p : parts) {
        normal += "/" + p;
    }
    return normal.empty() ? "/" : normal;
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

} // namespace

std::vector<std::string> fstabMountPoints(const std::string& text) {
    std::vector<std::string> points;
    for (const auto& fields : fieldsOfLines(text)) {
        if (fields.size() < 2 || (fields.size() >= 3 && fields[2] == "swap")) {
            continue;
        }
        const std::string point = decoded(fields[1]);
        if (!point.empty() && point[0] == '/') {
            points.push_back(lexicallyNormal(point));
        }
    }
    return points;
}

std::vector<std::string> mountInfoMountPoints(const std::string& text) {
    std::vector<std::string> points;
    for (const auto& fields : fieldsOfLines(text)) {
        if (fields.size() >= 5) {
            points.push_back(lexicallyNormal(decoded(fields[4])));
        }
    }
    return points;
}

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
