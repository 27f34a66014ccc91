// The checks of a job that keep an ordinary bad day from costing the backup:
// a share that is not mounted, an empty source under /PURGE, and the flush
// of what was written before the exit status.
#include "job.hpp"

#include "leftovers.hpp"
#include "mount_table.hpp"
#include "paths.hpp"

#include <algorithm>
#include <cerrno>
#include <sys/vfs.h>
#include <unistd.h>

namespace rc {

// A source folder that fstab names as a mount point with nothing mounted is a
// missing share, not an emptied folder: an error, and its backup is kept.
void Job::findUnmountedShares(int sourceRoot) {
    unmountedBelow_ =
        unmountedFstabPointsBelow(pathOf(sourceRoot), fstabMountPoints(), readMountInfo());
}

bool Job::unmountedShare(int folder, const std::string& shown, TextSink& out) {
    if (unmountedBelow_.empty()) {
        return false;
    }
    const std::string path = pathOf(folder);
    if (std::find(unmountedBelow_.begin(), unmountedBelow_.end(), path) == unmountedBelow_.end()) {
        return false;
    }
    out.write(errorLines(ENOENT, "Scanning Source Directory", displayDir(shown),
                         "Nothing is mounted on " + path +
                             ", which the mount table (fstab) names as a mount point."));
    countDir(&Tally::failed);
    return true;
}

// An empty source root over a destination that holds a backup is almost
// always a share or disk that is missing: /PURGE and /MIR would delete the
// whole backup. Entries that the run keeps anyway (its log) do not count.
bool Job::emptySourceOverBackup(const Listing& source, const Listing& dest) const {
    if (!options_.purge || options_.excludeExtra || !source.entries.empty()) {
        return false;
    }
    return std::any_of(dest.entries.begin(), dest.entries.end(), [&](const Entry& entry) {
        return !(logFile_ && entry.id == *logFile_) && !isTemporaryName(entry.name);
    });
}

// What the run wrote reaches the disk before the exit status says it is done:
// a USB disk pulled then still holds every copy whole. A FUSE file system
// (exFAT, NTFS, sshfs) passes its writes to a program of its own, which only
// a flush of every file system reaches.
void Job::flushDestination() {
    if (options_.listOnly || !destFlush_.valid()) {
        return;
    }
    constexpr long fuseMagic = 0x65735546;
    struct statfs fs {};
    if (fstatfs(destFlush_.get(), &fs) == 0 && static_cast<long>(fs.f_type) == fuseMagic) {
        sync();
    }
    if (syncfs(destFlush_.get()) != 0) {
        output_.write(errorLines(errno, "Flushing Destination Directory", displayDir(destRoot_)));
        flushFailed_ = true;
    }
}

} // namespace rc
