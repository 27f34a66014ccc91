// Reading the text of the system's mount tables: the file system table (/etc/fstab
// layout) and the mount table of a process (/proc/self/mountinfo layout). Text only;
// finding and reading the files, and what the entries mean for a folder, is left to
// the callers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mounttables {

// "\ooo" octal escapes undone: the tables write a blank as "\040", a tab as "\011",
// a line end as "\012" and a backslash as "\134".
std::string unescaped(std::string_view field);

// The path made absolute against "currentFolder" (when it is relative) and folded
// lexically: repeated "/" become one, "." parts go, ".." removes the part before it
// (and nothing above the root). No trailing "/" except for the root itself.
std::string lexicallyNormal(std::string_view path, std::string_view currentFolder = "/");

// The mount points a file system table names (second field, unescaped), in order:
// absolute ones only ("none" and the like left out) and no swap entries. As written,
// not folded. Comments and lines of fewer than two fields are skipped.
std::vector<std::string> fstabMountPoints(std::string_view text);

// One line of a mountinfo table.
struct MountInfoEntry {
    unsigned long major = 0; // the device of the mounted file system
    unsigned long minor = 0;
    std::string root;  // the mounted folder, as a path within its file system
    std::string point; // where it is mounted
};

// The entries of a mountinfo table, in order (fields unescaped, not folded); lines
// without a "major:minor" device field are skipped.
std::vector<MountInfoEntry> mountInfoEntries(std::string_view text);

} // namespace mounttables
