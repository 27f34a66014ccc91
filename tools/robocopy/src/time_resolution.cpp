#include "time_resolution.hpp"

#include "copier.hpp"
#include "fs_magic.hpp"
#include "handle.hpp"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <thread>
#include <unistd.h>

namespace rc {

namespace {

constexpr std::int64_t second = 1000000000;

// The steps file systems keep times in, finest first.
constexpr std::int64_t steps[] = {exactTimes, 100, 1000, 1000000, 10000000, second, 2 * second};

std::int64_t resolutionByType(int fd) {
    struct statfs fs {};
    if (fstatfs(fd, &fs) != 0) {
        return unknownStep;
    }
    switch (static_cast<long>(fs.f_type)) {
    case fsmagic::msdos:
        return 2 * second;
    case fsmagic::exfat:
        return 10000000;
    case fsmagic::ntfs:
    case fsmagic::ntfs3:
    case fsmagic::cifs:
    case fsmagic::smb2:
        return 100;
    case fsmagic::smb:
        return second;
    default:
        return unknownStep;
    }
}

// Sets probeTime() on a scratch file in "fd" and reads it back; 0 when the
// folder takes no file.
std::int64_t readBack(int fd) {
    const std::string name = std::string(tempPrefix) + std::to_string(getpid()) + ".times.tmp";
    const int file =
        openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0) {
        return 0;
    }
    const std::int64_t set = probeTime();
    // Both times set: some FUSE file systems misread UTIME_OMIT.
    const timespec time{set / second, set % second};
    const timespec times[2] = {time, time};
    const bool timed = futimens(file, times) == 0;
    close(file);
    struct stat st {};
    // Read by name after closing, as a later run sees it, not from the handle.
    const bool read = timed && fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    removeScratch(fd, name);
    return read ? nanoseconds(st.st_mtim) : 0;
}

} // namespace

void removeScratch(int fd, const std::string& name) {
    for (int attempt = 0; unlinkat(fd, name.c_str(), 0) != 0 && errno == EBUSY && attempt < 10;
         ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::int64_t probeTime() {
    // Odd seconds (a 2 s step moves them), and a fraction of 12.345678 ms that
    // each coarser step shortens.
    return std::int64_t(1700000001) * second + 12345678;
}

std::int64_t cutStep(std::int64_t set, std::int64_t read) {
    for (const std::int64_t step : steps) {
        const std::int64_t cut = set - set % step;
        if (read == cut || read == (set % step * 2 >= step ? cut + step : cut)) {
            return step;
        }
    }
    return 0;
}

std::int64_t stepExplaining(std::int64_t set, std::int64_t read) {
    // First the step whose cut or rounding gives exactly what was read: a
    // two-second medium that rounds reads back the next even second, closer
    // to the time set than a whole second.
    if (const std::int64_t step = cutStep(set, read)) {
        return step;
    }
    const std::int64_t diff = set > read ? set - read : read - set;
    for (const std::int64_t step : steps) {
        if (diff < step) {
            return step;
        }
    }
    return exactTimes;
}

std::int64_t timeResolutionOf(int fd, bool mayWrite) {
    if (mayWrite) {
        if (const std::int64_t read = readBack(fd); read != 0) {
            return stepExplaining(probeTime(), read);
        }
    }
    return resolutionByType(fd);
}

} // namespace rc
