#include "runtime/posix/make_folders.hpp"

#include "runtime/posix/paths.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rt::posix {

namespace {

// A path taken apart into the folder above and the last name: "a/b/" names b in a.
struct Place {
    std::string parent;
    std::string name;
};

Place placeOf(const std::string& path) {
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    const auto slash = folder.rfind('/');
    if (slash == std::string::npos) {
        return {".", folder};
    }
    return {slash == 0 ? "/" : folder.substr(0, slash), folder.substr(slash + 1)};
}

bool usableName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name != "/";
}

int openFolder(const std::string& path) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

FolderResult makeFolder(const std::string& path) {
    if (path.empty() || holdsNul(path)) {
        return FolderResult::failed;
    }
    const Place place = placeOf(path);
    if (!usableName(place.name)) {
        return FolderResult::failed;
    }
    const int parentFd = openFolder(place.parent);
    if (parentFd < 0) {
        return errno == ENOENT || errno == ENOTDIR ? FolderResult::noParent : FolderResult::failed;
    }
    FolderResult result = FolderResult::made;
    if (::mkdirat(parentFd, place.name.c_str(), 0777) != 0) {
        result = errno == EEXIST ? FolderResult::existed : FolderResult::failed;
    } else if (::fsync(parentFd) != 0) {
        result = FolderResult::failed; // made, but not known to be on the disk
    }
    ::close(parentFd);
    return result;
}

RemoveResult removeEmptyFolder(const std::string& path) {
    if (path.empty() || holdsNul(path)) {
        return RemoveResult::failed;
    }
    const Place place = placeOf(path);
    if (!usableName(place.name)) {
        return RemoveResult::failed;
    }
    const int parentFd = openFolder(place.parent);
    if (parentFd < 0) {
        return errno == ENOENT ? RemoveResult::missing : RemoveResult::failed;
    }
    // Looked at and removed through the same handle; AT_REMOVEDIR takes an empty folder
    // only, and a link in its place is not a folder.
    struct stat info {};
    RemoveResult result = RemoveResult::removed;
    if (::fstatat(parentFd, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        result = errno == ENOENT ? RemoveResult::missing : RemoveResult::failed;
    } else if (!S_ISDIR(info.st_mode)) {
        result = RemoveResult::failed;
    } else if (::unlinkat(parentFd, place.name.c_str(), AT_REMOVEDIR) != 0) {
        // ENOENT: removed meanwhile by someone else.
        result = errno == ENOTEMPTY || errno == EEXIST ? RemoveResult::notEmpty
                 : errno == ENOENT                     ? RemoveResult::missing
                                                       : RemoveResult::failed;
    } else if (::fsync(parentFd) != 0) {
        result = RemoveResult::failed;
    }
    ::close(parentFd);
    return result;
}

} // namespace rt::posix
