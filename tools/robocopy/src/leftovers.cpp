#include "leftovers.hpp"

#include "copier.hpp"

#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rc {

namespace {

// Removes one temporary if it is a leftover: a plain file, still the one
// listed, that nobody holds locked. One that cannot be opened or locked is
// left as it is.
bool removeIfLeftover(int dir, const Entry& entry) {
    const int fd = openat(dir, entry.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool removed = false;
    struct stat held {
    }, named{};
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_dev == entry.id.dev &&
        held.st_ino == entry.id.ino && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(dir, entry.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
        removed = unlinkat(dir, entry.name.c_str(), 0) == 0;
    }
    close(fd); // lets the lock go
    return removed;
}

// A temporary of ours: a plain file with our name that the source lacks.
bool candidate(const Entry& entry, const Listing& source) {
    return entry.error == 0 && !entry.isDir && !entry.isLink && !entry.special &&
           isTemporaryName(entry.name) &&
           !std::binary_search(source.entries.begin(), source.entries.end(), entry,
                               [](const Entry& a, const Entry& b) { return a.name < b.name; });
}

} // namespace

bool isTemporaryName(std::string_view name) {
    const std::string_view prefix = tempPrefix, suffix = ".tmp";
    return name.size() > prefix.size() + suffix.size() && name.substr(0, prefix.size()) == prefix &&
           name.substr(name.size() - suffix.size()) == suffix;
}

bool hasLeftoverNames(const Listing& listing, const Listing& source) {
    return std::any_of(listing.entries.begin(), listing.entries.end(),
                       [&](const Entry& entry) { return candidate(entry, source); });
}

void removeLeftovers(int dir, Listing& listing, const Listing& source) {
    auto& entries = listing.entries;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const Entry& entry) {
                                     return candidate(entry, source) &&
                                            removeIfLeftover(dir, entry);
                                 }),
                  entries.end());
}

} // namespace rc
