// Making one folder and removing one empty folder, each made durable before it counts.
#pragma once

#include <string>

namespace rt::posix {

enum class FolderResult { made, existed, noParent, failed };

// Makes the folder (a POSIX path), only its last level: the folder above it must be
// there. A folder that is missing above it may be a disk that is not mounted, and
// whatever were made there would land on another disk. noParent then; existed when
// something of that name is there already (a folder, a file or a link); failed when it
// could not be made. The folder above is synchronised (fsync) after the folder was made,
// so the folder outlasts a power cut once this returns made.
FolderResult makeFolder(const std::string& path);

enum class RemoveResult { removed, missing, notEmpty, failed };

// Removes one empty folder (a POSIX path), never anything in it: through a handle of
// the folder above it, and never through a link (a link of that name is not removed and
// fails). notEmpty when it holds anything, missing when there is nothing of that name.
// The folder above is synchronised after the removal.
RemoveResult removeEmptyFolder(const std::string& path);

} // namespace rt::posix
