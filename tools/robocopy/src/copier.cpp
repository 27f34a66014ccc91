#include "copier.hpp"

#include "handle.hpp"
#include "time_resolution.hpp"

#include "moved_source.hpp"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace rc {

namespace {

std::atomic<unsigned long> tempCounter{0};

std::string tempName() {
    static const std::string prefix = std::string(tempPrefix) + std::to_string(getpid()) + ".";
    return prefix + std::to_string(tempCounter.fetch_add(1)) + ".tmp";
}

CopyOutcome copyLink(const CopyRequest& request, const std::string& temp) {
    struct stat read {};
    if (request.moveSource &&
        fstatat(request.sourceDir, request.sourceName.c_str(), &read, AT_SYMLINK_NOFOLLOW) != 0) {
        return {errno, 0};
    }
    std::vector<char> target(4096);
    for (;;) {
        const ssize_t n =
            readlinkat(request.sourceDir, request.sourceName.c_str(), target.data(), target.size());
        if (n < 0) {
            return {errno, 0};
        }
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            break;
        }
        target.resize(target.size() * 2);
    }
    const std::string text(target.begin(), target.end());
    if (symlinkat(text.c_str(), request.destDir, temp.c_str()) != 0) {
        return {errno, 0};
    }
    struct stat st {};
    if (fstatat(request.sourceDir, request.sourceName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (request.flags.owner || request.flags.security) {
            (void)fchownat(request.destDir, temp.c_str(), st.st_uid, st.st_gid,
                           AT_SYMLINK_NOFOLLOW);
        }
        if (request.flags.times) {
            const timespec times[2] = {st.st_atim, st.st_mtim};
            (void)utimensat(request.destDir, temp.c_str(), times, AT_SYMLINK_NOFOLLOW);
        }
    }
    if (renameat(request.destDir, temp.c_str(), request.destDir, request.name.c_str()) != 0) {
        const int error = errno;
        unlinkat(request.destDir, temp.c_str(), 0);
        return {error, 0};
    }
    CopyOutcome outcome{0, text.size()};
    if (request.moveSource) {
        outcome.moveError = removeMovedLink(request.sourceDir, request.sourceName, read,
                                            request.destDir, request.name);
    }
    return outcome;
}

// The answers of a target that cannot keep an owner or permission bits at
// all (FAT, exFAT, many shares) or not for this user: the step is skipped.
bool cannotKeep(int error) {
    return error == EPERM || error == ENOSYS || error == EOPNOTSUPP || error == EINVAL;
}

// Takes the lock that marks "fd" as a temporary being written, so that another
// run does not take it for a leftover. A lock held by someone else is waited
// for briefly (a run looking whether it is a leftover holds it a moment).
int lockTemporary(int fd) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return 0;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return errno == ENOLCK || errno == EOPNOTSUPP ? 0 : errno; // no locks here at all
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return EBUSY;
}

// Creates a temporary file in the target folder, locks it and reads its
// state into "st". Another run
// may remove a temporary that is not locked yet, taking it for a leftover: a
// file found removed once locked is made again under a new name.
int createTemporary(const CopyRequest& request, mode_t mode, std::string& temp, int& out,
                    struct stat& st) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        temp = tempName();
        out = openat(request.destDir, temp.c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (out < 0) {
            return errno;
        }
        int error = lockTemporary(out);
        if (error == 0 && fstat(out, &st) != 0) {
            error = errno;
        }
        if (error == 0 && st.st_nlink > 0) {
            return 0;
        }
        close(out);
        out = -1;
        if (error != 0) {
            unlinkat(request.destDir, temp.c_str(), 0);
            return error;
        }
    }
    return EBUSY;
}

// Network mounts that write a file out when its last descriptor closes
// (smbnetfs) stamp it with that moment, after its times were set: the copy
// then gets them again. A time that is the one set at the medium's step is
// kept as it is.
void restampIfWritten(int dir, const std::string& name, const timespec (&times)[2]) {
    struct stat now {};
    if (fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(now.st_mode) &&
        cutStep(nanoseconds(times[1]), nanoseconds(now.st_mtim)) == 0) {
        (void)utimensat(dir, name.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
}

} // namespace

namespace {

// What a copy's data gets once it is written, on the file "out": the owner,
// the permission bits and the times, and with /MOV a flush. "written" is the
// copy's state after the flush.
int finishContents(const CopyRequest& request, int out, const struct stat& st, mode_t mode,
                   bool chmodLater, struct stat& written) {
    const bool keepOwner = request.flags.owner || request.flags.security;
    if (keepOwner && fchown(out, st.st_uid, st.st_gid) != 0) {
        if (!cannotKeep(errno)) {
            return errno;
        }
        mode &= ~mode_t(06000); // the owner is not the source's: no set-ID bits
    }
    if (chmodLater && fchmod(out, mode) != 0 && !cannotKeep(errno)) {
        return errno;
    }
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (request.flags.times && futimens(out, times) != 0) {
        return errno;
    }
    // A copy whose source goes away must be on the disk first.
    if (request.moveSource && (fsync(out) != 0 || fstat(out, &written) != 0)) {
        return errno;
    }
    return 0;
}

// File systems found not to make files without a name (FUSE, network
// mounts), or whose unnamed files could not be named: asked once a run.
std::mutex unnamedMutex;
std::set<dev_t> unnamedRefused;

bool unnamedOffered(dev_t device) {
    const std::lock_guard<std::mutex> lock(unnamedMutex);
    return unnamedRefused.count(device) == 0;
}

void refuseUnnamed(dev_t device) {
    const std::lock_guard<std::mutex> lock(unnamedMutex);
    unnamedRefused.insert(device);
}

bool refusesUnnamed(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT ||
           error == EPERM || error == EACCES || error == EXDEV;
}

// Names the unnamed file "fd" in the folder "dir", by way of its entry in
// /proc (which needs no privilege); fails with EEXIST where the name is taken.
int nameUnnamed(int fd, int dir, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// The copy through a named temporary, locked while it is written, then
// renamed to the final name (replacing the file there).
int copyThroughTemporary(const CopyRequest& request, int in, const struct stat& st, mode_t mode,
                         mode_t createMode, bool chmodLater, std::uint64_t& copied,
                         struct stat& written) {
    std::string temp;
    int out = -1;
    struct stat target {};
    if (const int error = createTemporary(request, createMode, temp, out, target)) {
        return error;
    }
    // The lock lives as long as any descriptor of this open file: a duplicate
    // keeps it until the rename, after "out" was closed and its errors seen.
    int lockHolder = fcntl(out, F_DUPFD_CLOEXEC, 0);
    int error = lockHolder < 0
                    ? errno
                    : copyContents(in, out, st, request.source, copied, request.progress, &target);
    if (error == 0) {
        error = finishContents(request, out, st, mode, chmodLater, written);
    }
    if (close(out) != 0 && error == 0) {
        error = errno;
    }
    const auto rename = [&] {
        return renameat(request.destDir, temp.c_str(), request.destDir, request.name.c_str()) == 0
                   ? 0
                   : errno;
    };
    if (error == 0 && (error = rename()) != 0 && lockHolder >= 0 &&
        (error == EBUSY || error == EACCES || error == EPERM)) {
        // SMB shares refuse to rename or remove a file that is still open:
        // the lock goes just before the rename there.
        close(lockHolder);
        lockHolder = -1;
        error = rename();
    }
    if (lockHolder >= 0 && error != 0) {
        close(lockHolder);
        lockHolder = -1;
    }
    if (error != 0) {
        unlinkat(request.destDir, temp.c_str(), 0);
    }
    if (lockHolder >= 0) {
        close(lockHolder);
    }
    return error;
}

} // namespace

void forgetUnnamedRefusals() {
    const std::lock_guard<std::mutex> lock(unnamedMutex);
    unnamedRefused.clear();
}

CopyOutcome copyFile(const CopyRequest& request) {
    if (request.asLink) {
        return copyLink(request, tempName());
    }
    // O_NONBLOCK keeps a FIFO that took the place of a file from stalling the job.
    const int in =
        openat(request.sourceDir, request.sourceName.c_str(),
               O_RDONLY | O_CLOEXEC | O_NONBLOCK | (request.followLink ? 0 : O_NOFOLLOW));
    if (in < 0) {
        return {errno, 0};
    }
    struct stat st {};
    if (fstat(in, &st) != 0) {
        const int error = errno;
        close(in);
        return {error, 0};
    }
    if (!S_ISREG(st.st_mode)) {
        close(in);
        return {EINVAL, 0};
    }
    // Created with its final mode where the umask allows, which saves a chmod;
    // special bits are set only once the data is complete. Set-user-ID and
    // set-group-ID bits stay only on a copy that keeps the source's owner:
    // handed to whoever runs the copy, they would give that user's rights.
    const bool keepMode = request.flags.attributes || request.flags.security;
    const bool keepOwner = request.flags.owner || request.flags.security;
    mode_t mode = keepMode ? (st.st_mode & 07777) : request.newFileMode;
    if (!keepOwner) {
        mode &= ~mode_t(06000);
    }
    const mode_t createMode = (mode & 07000) != 0 ? 0600 : (mode & 0777);
    const bool chmodLater = (mode & 07000) != 0 || (createMode & request.creationMask) != 0;
    std::uint64_t copied = 0;
    struct stat written {};
    int error = -1; // not copied yet

    // A file new to the folder is written without a name (O_TMPFILE) and
    // named once complete: one change in the folder, no temporary name, and a
    // run killed half-way leaves nothing behind. A folder that already holds
    // the name, or a file system without such files, takes a named
    // temporary that replaces the file by a rename.
    if (request.newFile && unnamedOffered(request.destDevice)) {
        const int out = openat(request.destDir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, createMode);
        if (out < 0 && refusesUnnamed(errno)) {
            refuseUnnamed(request.destDevice);
        } else if (out < 0) {
            error = errno;
        } else {
            struct stat target {}; // a file in the folder: on the folder's device
            target.st_dev = request.destDevice;
            error = copyContents(in, out, st, request.source, copied, request.progress, &target);
            if (error == 0) {
                error = finishContents(request, out, st, mode, chmodLater, written);
            }
            if (error == 0 && (error = nameUnnamed(out, request.destDir, request.name)) != 0 &&
                (error == EEXIST || refusesUnnamed(error))) {
                // The name was taken meanwhile, or unnamed files cannot be
                // named here: the copy is made again, through a temporary.
                if (error != EEXIST) {
                    refuseUnnamed(request.destDevice);
                }
                error = -1;
                copied = 0;
            }
            close(out);
        }
    }
    if (error == -1) {
        error =
            copyThroughTemporary(request, in, st, mode, createMode, chmodLater, copied, written);
    }
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (error == 0 && request.flags.times && !request.timesSettled) {
        restampIfWritten(request.destDir, request.name, times);
    }
    if (error != 0) {
        close(in);
        return {error, copied};
    }
    CopyOutcome outcome{0, copied};
    if (request.moveSource) {
        outcome.moveError =
            removeMovedFile(request.sourceDir, request.sourceName, in, st, request.destDir,
                            request.name, written, request.flags.times);
    }
    close(in);
    return outcome;
}

} // namespace rc
