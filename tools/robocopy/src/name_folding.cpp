#include "name_folding.hpp"

#include "copier.hpp"
#include "fs_magic.hpp"
#include "time_resolution.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <unordered_map>

namespace rc {

namespace {

// The upper-case letter of a code point, for the ranges named in the header.
char32_t upper(char32_t c) {
    if (c >= U'a' && c <= U'z') {
        return c - 0x20;
    }
    if (c < 0xE0) {
        return c;
    }
    if (c <= 0xFE) {
        return c == 0xF7 ? c : c - 0x20; // à..þ, not ÷
    }
    if (c == 0xFF) {
        return 0x178; // ÿ
    }
    if (c <= 0x17F) { // Latin Extended-A: pairs of upper and lower case
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) {
            return c; // dotless i, kra, n preceded by apostrophe, long s
        }
        return oddUpper ? (c % 2 == 0 ? c - 1 : c) : (c % 2 == 1 ? c - 1 : c);
    }
    if (c >= 0x3B1 && c <= 0x3C9) {
        return c == 0x3C2 ? 0x3A3 : c - 0x20; // Greek, final sigma as sigma
    }
    if (c >= 0x430 && c <= 0x44F) {
        return c - 0x20; // Cyrillic а..я
    }
    if (c >= 0x450 && c <= 0x45F) {
        return c - 0x50; // Cyrillic ѐ..џ
    }
    return c;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A name with the case of its ASCII letters swapped; equal to "name" when it
// has none.
std::string swappedCase(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 0x20);
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 0x20);
        }
    }
    return out;
}

} // namespace

std::string foldedName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    std::size_t i = 0;
    while (i < name.size()) {
        const auto b = static_cast<unsigned char>(name[i]);
        if (b < 0x80) {
            appendUtf8(out, upper(b));
            ++i;
            continue;
        }
        // Two- and three-byte sequences hold every letter folded here; any
        // other byte is kept as it is.
        const auto next = [&](std::size_t k) {
            return i + k < name.size() && (static_cast<unsigned char>(name[i + k]) & 0xC0) == 0x80
                       ? static_cast<unsigned char>(name[i + k]) & 0x3F
                       : -1;
        };
        if ((b & 0xE0) == 0xC0 && next(1) >= 0) {
            const char32_t c = (char32_t(b & 0x1F) << 6) | char32_t(next(1));
            if (c >= 0x80) {
                appendUtf8(out, upper(c));
                i += 2;
                continue;
            }
        }
        out += name[i];
        ++i;
    }
    return out;
}

bool folderFolds(int fd, const Listing& listing, const std::function<bool()>& fallback) {
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) != 0) {
        return true;
    }
    // A listed name looked up in another case: found, it is the same entry.
    // Files first, since a second name for a folder upsets some FUSE mounts.
    for (const bool wantDir : {false, true}) {
        for (const Entry& entry : listing.entries) {
            if (entry.error != 0 || entry.isDir != wantDir) {
                continue;
            }
            const std::string other = swappedCase(entry.name);
            const auto at =
                std::lower_bound(listing.entries.begin(), listing.entries.end(), other,
                                 [](const Entry& a, const std::string& b) { return a.name < b; });
            const bool listed = at != listing.entries.end() && at->name == other;
            if (other == entry.name || listed) {
                continue;
            }
            // Not listed yet found: the same entry (FUSE mounts may give it
            // another inode number under each name).
            struct stat st {};
            if (fstatat(fd, other.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                return true;
            }
            if (errno == ENOENT) {
                return false;
            }
        }
    }
    return fallback();
}

bool fileSystemFolds(int fd, bool mayWrite) {
    if (mayWrite) {
        const std::string name = std::string(tempPrefix) + std::to_string(getpid()) + ".case.tmp";
        const int file =
            openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file >= 0) {
            close(file);
            struct stat st {};
            const bool found =
                fstatat(fd, swappedCase(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
            removeScratch(fd, name);
            return found;
        }
    }
    struct statfs fs {};
    if (fstatfs(fd, &fs) != 0) {
        return false;
    }
    const long type = static_cast<long>(fs.f_type);
    return type == fsmagic::msdos || type == fsmagic::exfat || type == fsmagic::cifs ||
           type == fsmagic::smb2 || type == fsmagic::smb;
}

namespace {

// A hash of the folded name, made without a folded copy where the name is
// ASCII (as nearly all are).
std::uint64_t foldedHash(const std::string& name) {
    constexpr std::uint64_t basis = 14695981039346656037ull, prime = 1099511628211ull;
    std::uint64_t hash = basis;
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80) {
            hash = basis;
            for (const char folded : foldedName(name)) {
                hash = (hash ^ static_cast<unsigned char>(folded)) * prime;
            }
            return hash;
        }
        hash = (hash ^ (b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b)) * prime;
    }
    return hash;
}

// Pairs the entries by exact name when no two names of the folder fold
// together, which is so in nearly every folder: one pass over both sorted
// lists. False when some names might fold together; "pairing" is then as
// it was.
bool pairWithoutFolding(const std::vector<Entry>& source, const std::vector<Entry>& dest,
                        Pairing& pairing) {
    std::vector<std::uint64_t> hashes;
    hashes.reserve(source.size() + dest.size());
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    std::size_t i = 0, j = 0;
    while (i < source.size() || j < dest.size()) {
        const int order = i == source.size() ? 1
                          : j == dest.size() ? -1
                                             : source[i].name.compare(dest[j].name);
        hashes.push_back(foldedHash(order <= 0 ? source[i].name : dest[j].name));
        if (order == 0) {
            pairs.emplace_back(i, j);
        }
        i += order <= 0 ? 1 : 0;
        j += order >= 0 ? 1 : 0;
    }
    std::sort(hashes.begin(), hashes.end());
    if (std::adjacent_find(hashes.begin(), hashes.end()) != hashes.end()) {
        return false;
    }
    for (const auto& [from, to] : pairs) {
        pairing.destOf[from] = static_cast<int>(to);
        pairing.destPaired[to] = true;
    }
    return true;
}

} // namespace

Pairing pairEntries(const std::vector<Entry>& source, const std::vector<Entry>& dest,
                    const std::function<bool()>& folds) {
    Pairing pairing;
    pairing.destOf.assign(source.size(), -1);
    pairing.shadowed.assign(source.size(), false);
    pairing.takenBy.assign(source.size(), -1);
    pairing.destPaired.assign(dest.size(), false);
    if (pairWithoutFolding(source, dest, pairing)) {
        return pairing;
    }

    // Names grouped by folded name; a group of more than one name is a
    // question only a folding folder answers differently.
    struct Group {
        std::vector<std::size_t> sources, dests;
    };
    std::unordered_map<std::string, Group> groups;
    bool caseOnly = false;
    const auto add = [&](const std::string& name, std::size_t index, bool isSource) {
        Group& group = groups[foldedName(name)];
        auto& list = isSource ? group.sources : group.dests;
        list.push_back(index);
        caseOnly = caseOnly || group.sources.size() + group.dests.size() > 1;
    };
    for (std::size_t i = 0; i < source.size(); ++i) {
        add(source[i].name, i, true);
    }
    for (std::size_t j = 0; j < dest.size(); ++j) {
        add(dest[j].name, j, false);
    }
    // An exact pair is one group of one source and one destination name.
    const auto exactPair = [&](const Group& group) {
        return group.sources.size() == 1 && group.dests.size() == 1 &&
               source[group.sources[0]].name == dest[group.dests[0]].name;
    };
    if (caseOnly) {
        caseOnly = std::any_of(groups.begin(), groups.end(), [&](const auto& item) {
            const Group& group = item.second;
            return group.sources.size() + group.dests.size() > 1 && !exactPair(group);
        });
    }
    pairing.folds = caseOnly && folds();

    for (const auto& [key, group] : groups) {
        if (pairing.folds) {
            // Entries are sorted, so the first index is the first in byte order.
            if (group.sources.empty()) {
                continue;
            }
            const std::size_t first = group.sources[0];
            for (std::size_t k = 1; k < group.sources.size(); ++k) {
                pairing.shadowed[group.sources[k]] = true;
                pairing.takenBy[group.sources[k]] = static_cast<int>(first);
            }
            if (!group.dests.empty()) {
                // A folding folder holds at most one of the names; prefer the
                // exact one should it hold more.
                std::size_t chosen = group.dests[0];
                for (const std::size_t j : group.dests) {
                    if (dest[j].name == source[first].name) {
                        chosen = j;
                    }
                }
                pairing.destOf[first] = static_cast<int>(chosen);
                for (const std::size_t j : group.dests) {
                    pairing.destPaired[j] = true;
                }
            }
            continue;
        }
        for (const std::size_t i : group.sources) {
            for (const std::size_t j : group.dests) {
                if (source[i].name == dest[j].name) {
                    pairing.destOf[i] = static_cast<int>(j);
                    pairing.destPaired[j] = true;
                }
            }
        }
    }
    return pairing;
}

} // namespace rc
