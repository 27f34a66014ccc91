/*
 * Owns one descriptor and opens folders so that each opened one is known to be a directory before
 * it is kept. Fd closes its descriptor on reset, on destruction and when another is moved into it.
 * The three openers differ only in what they open: one name below a parent, the parent of a
 * folder, or a path. Each passes the result to adopt, which keeps it only once folderState has
 * filled in its device and inode, permission bits, owner, times and mount-root flag.
 */
#include "handle.hpp"

#include <cstddef>
#include <memory>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace rc {

Fd::~Fd() {
    reset();
}

Fd& Fd::operator=(Fd&& other) noexcept {
    // Without this check, moving an Fd into itself would close its descriptor and then store -1.
    if (this != &other) {
        reset();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void Fd::reset() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
}

int folderState(int fd, FolderState& out) {
    struct statx st {};
    // An empty path with AT_EMPTY_PATH makes statx describe "fd" itself.
    if (statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &st) != 0) {
        return errno;
    }
    if (!S_ISDIR(st.stx_mode)) {
        return ENOTDIR;
    }
    out.id = {makedev(st.stx_dev_major, st.stx_dev_minor), static_cast<ino_t>(st.stx_ino)};
    // Keeps the permission bits along with setuid, setgid and sticky, dropping the file-type bits.
    out.mode = st.stx_mode & 07777;
    out.owner = st.stx_uid;
    out.atime = {static_cast<time_t>(st.stx_atime.tv_sec), st.stx_atime.tv_nsec};
    out.mtime = {static_cast<time_t>(st.stx_mtime.tv_sec), st.stx_mtime.tv_nsec};
    // False when the kernel does not report this attribute in the mask.
    out.mountRoot = (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                    (st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return 0;
}

namespace {

int adopt(int fd, Fd& out, FolderState& state) {
    // A negative descriptor means the open failed, so errno still holds its cause.
    if (fd < 0) {
        return errno;
    }
    // Held closes the descriptor if folderState fails, leaving "out" untouched on any error.
    Fd held(fd);
    if (const int error = folderState(fd, state)) {
        return error;
    }
    out = std::move(held);
    return 0;
}

} // namespace

int openFolderAt(int parent, const std::string& name, bool followLink, Fd& out,
                 FolderState& state) {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        return EINVAL; // one component below the parent, nothing else
    }
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    return adopt(openat(parent, name.c_str(), flags), out, state);
}

int openParentOf(int fd, Fd& out, FolderState& state) {
    return adopt(openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW), out, state);
}

int openFolderPath(const std::string& path, Fd& out, FolderState& state) {
    return adopt(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), out, state);
}

int forEachEntry(int fd, const std::function<void(int own, const dirent& entry)>& visit) {
    // Read straight from the folder's own descriptor, from its start: no
    // duplicate, no directory stream, as few calls as the listing needs.
    static_assert(sizeof(dirent) == sizeof(dirent64) &&
                  offsetof(dirent, d_name) == offsetof(dirent64, d_name));
    // getdents64 continues from the descriptor's current offset, so rewinding lets the same folder
    // be listed again.
    if (lseek(fd, 0, SEEK_SET) != 0) {
        return errno;
    }
    constexpr std::size_t bufferSize = 32 * 1024;
    const std::unique_ptr<char[]> buffer(new char[bufferSize]);
    for (;;) {
        const ssize_t got = getdents64(fd, buffer.get(), bufferSize);
        if (got < 0) {
            return errno;
        }
        if (got == 0) {
            return 0;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent*>(buffer.get() + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            // Skips exactly "." and ".."; a name such as "..a" is still visited.
            if (!(name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))) {
                visit(fd, *entry);
            }
        }
    }
}

bool makeWritable(int fd, const FolderState& state) {
    // 0300 is owner write and execute. Example: mode 0500, owned by uid 1000 and run as uid 1000,
    // becomes 0700. Root is skipped because the bits do not keep it out.
    if ((state.mode & 0300) == 0300 || geteuid() == 0 || geteuid() != state.owner) {
        return false; // nothing keeps us out, or the bits are not ours to change
    }
    return fchmod(fd, state.mode | 0300) == 0;
}

} // namespace rc
