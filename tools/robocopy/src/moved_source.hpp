// /MOV and /MOVE: removing a source once its copy is safe. A file goes only
// when its copy is in place under its real name, on the disk, and matches the
// source as it was read; a folder only when nothing is left in it. Removal is
// always relative to the open source folder, of the entry that was copied,
// never through a link.
#pragma once

#include "handle.hpp"

#include <string>
#include <sys/stat.h>

namespace rc {

// Removes the source file "name" in "sourceDir" after its copy to "name" in
// "destDir". "read" is the fstat of the open source "in" taken before the copy
// began, "written" the fstat of the copy before it was renamed into place.
// "times": the copy carries the modification time. Returns 0 or an errno value
// (EBUSY when the source or the copy changed or the name is now another
// file, ELOOP when the name is a symbolic link, which was followed for the copy).
int removeMovedFile(int sourceDir, const std::string& name, int in, const struct stat& read,
                    int destDir, const std::string& destName, const struct stat& written,
                    bool times);

// Removes the source link "name" that was copied as a link, when it is still
// the link "read" (its lstat before the copy) and its copy "destName" is a link.
int removeMovedLink(int sourceDir, const std::string& name, const struct stat& read, int destDir,
                    const std::string& destName);

// Removes the source folder "name" in "parentDir" when it is still the folder
// "id" and empty. A folder that is not empty, or no longer there, is left
// alone without error (it holds files that were not moved). Returns 0 or an
// errno value.
int removeEmptySourceFolder(int parentDir, const std::string& name, const Identity& id);

} // namespace rc
