// Destination folders whose file system does not tell names apart by letter
// case (exFAT, FAT, SMB shares, NTFS mounted so, case-folding ext4 folders):
// there "Bericht.txt" and "bericht.txt" are one entry, so two source names
// that differ only in case must never both be copied, and an entry that only
// changed case is the same entry.
#pragma once

#include "listing.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rc {

// The name in upper case as file systems compare it: ASCII, Latin-1, Latin
// Extended-A, Greek and Cyrillic letters (UTF-8); other bytes stay as they are.
std::string foldedName(std::string_view name);

// Whether names in the open folder "fd", read as "listing", fold: from the
// folder's case-folding flag, else by looking up a letter-case variant of a
// listed name, else (an empty folder) by "fallback".
bool folderFolds(int fd, const Listing& listing, const std::function<bool()>& fallback);

// Whether names on the file system of the open folder "fd" fold: by creating
// a scratch file there and looking for it under another case when
// "mayWrite", otherwise (or when that fails) by the type of the file system.
bool fileSystemFolds(int fd, bool mayWrite);

// How the entries of a source folder meet those of its destination folder.
struct Pairing {
    std::vector<int> destOf;      // per source entry: index of its destination entry, or -1
    std::vector<bool> shadowed;   // per source entry: an earlier name takes its destination name
    std::vector<int> takenBy;     // per shadowed source entry: index of that earlier name
    std::vector<bool> destPaired; // per destination entry: some source entry is its counterpart
    bool folds = false;           // the folder was found to fold names
};

// Pairs the entries (both sorted by name) by exact name, or where "folds"
// says so, by folded name. Of source names that fold to one, the first in byte
// order is paired and the others are shadowed. "folds" is asked only when some
// names differ in case alone.
Pairing pairEntries(const std::vector<Entry>& source, const std::vector<Entry>& dest,
                    const std::function<bool()>& folds);

} // namespace rc
