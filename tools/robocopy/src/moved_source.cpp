#include "moved_source.hpp"

#include "data_copy.hpp"
#include "handle.hpp"
#include "time_resolution.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace rc {

namespace {

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool sameEntry(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The entry "name" in "dir" as it is now, links not followed.
int entryState(int dir, const std::string& name, struct stat& st) {
    return fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

} // namespace

int removeMovedFile(int sourceDir, const std::string& name, int in, const struct stat& read,
                    int destDir, const std::string& destName, const struct stat& written,
                    bool times) {
    // The copy: on the disk under its real name (the data was flushed before
    // the rename, the rename is flushed here), the file that was written, of
    // the source's size and, where carried over, time.
    if (fsync(destDir) != 0 && errno != EINVAL) {
        return errno;
    }
    struct stat copy {};
    if (const int error = entryState(destDir, destName, copy)) {
        return error;
    }
    // The copy's time is the source's at the step the destination keeps.
    if (!S_ISREG(copy.st_mode) || !sameEntry(copy, written) || copy.st_size != read.st_size ||
        (times && cutStep(nanoseconds(read.st_mtim), nanoseconds(copy.st_mtim)) == 0)) {
        return sourceChangedError;
    }
    // The source: still the version that was copied, from its open handle...
    struct stat now {};
    if (fstat(in, &now) != 0) {
        return errno;
    }
    if (now.st_size != read.st_size || !sameTime(now.st_mtim, read.st_mtim) ||
        !sameTime(now.st_ctim, read.st_ctim)) {
        return sourceChangedError;
    }
    // ...and its name still that file, not a link to it or something else.
    struct stat entry {};
    if (const int error = entryState(sourceDir, name, entry)) {
        return error;
    }
    if (S_ISLNK(entry.st_mode)) {
        return ELOOP; // the copy was made through the link: neither goes
    }
    if (!S_ISREG(entry.st_mode) || !sameEntry(entry, read)) {
        return sourceChangedError;
    }
    return unlinkat(sourceDir, name.c_str(), 0) == 0 ? 0 : errno;
}

int removeMovedLink(int sourceDir, const std::string& name, const struct stat& read, int destDir,
                    const std::string& destName) {
    if (fsync(destDir) != 0 && errno != EINVAL) {
        return errno;
    }
    struct stat copy {};
    if (const int error = entryState(destDir, destName, copy)) {
        return error;
    }
    struct stat entry {};
    if (const int error = entryState(sourceDir, name, entry)) {
        return error;
    }
    if (!S_ISLNK(copy.st_mode) || !S_ISLNK(entry.st_mode) || !sameEntry(entry, read) ||
        !sameTime(entry.st_mtim, read.st_mtim) || !sameTime(entry.st_ctim, read.st_ctim)) {
        return sourceChangedError;
    }
    return unlinkat(sourceDir, name.c_str(), 0) == 0 ? 0 : errno;
}

int removeEmptySourceFolder(int parentDir, const std::string& name, const Identity& id) {
    struct stat entry {};
    if (fstatat(parentDir, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? 0 : errno;
    }
    if (!S_ISDIR(entry.st_mode) || !(Identity{entry.st_dev, entry.st_ino} == id)) {
        return 0; // a link to a folder, or replaced since: not ours to remove
    }
    // The kernel removes a folder only when it is empty, at that moment.
    if (unlinkat(parentDir, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOTEMPTY &&
        errno != EEXIST && errno != ENOENT) {
        return errno;
    }
    return 0;
}

} // namespace rc
