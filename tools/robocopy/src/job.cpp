#include "job.hpp"

#include "fs_magic.hpp"
#include "leftovers.hpp"
#include "moved_source.hpp"
#include "name_folding.hpp"
#include "paths.hpp"
#include "progress.hpp"
#include "time_resolution.hpp"
#include "tree_removal.hpp"
#include "walk_hook.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <thread>
#include <unistd.h>

namespace rc {

namespace {

using Clock = std::chrono::steady_clock;

// A folder's files are handled in runs of this many files, or fewer where
// they hold this many bytes, each run a piece of work of its own: the files
// of one folder are copied on several threads too.
constexpr std::size_t runFiles = 64;
constexpr std::uint64_t runBytes = 16 << 20;
// Output held back behind unfinished work, beyond which work further ahead
// waits before it starts.
constexpr std::size_t heldOutputLimit = 1 << 20;
// Threads without /MT: one per core the run may use, at most this many.
constexpr unsigned mostThreads = 8;

unsigned coresToUse() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&cores)));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

// A folder of the walk. The walk of a folder, each run of its files and
// each of its sub-folders are pieces of work that threads take in the order of
// the output; the last of them to end leaves the folder.
struct Job::Node {
    std::string src, dst; // paths, for messages and the selection
    std::string name;     // in the parent folder; empty for the roots
    NodePtr parent;
    unsigned level = 1;
    bool followSource = false;  // the source entry is a followed link
    std::shared_ptr<Fd> source; // the open source folder, while visited
    Identity id;                // of the source folder
    unsigned mode = 0;
    timespec atime{}, mtime{};
    bool mismatch = false; // the destination holds a file where the source has this folder
    unsigned destMode = 0;
    std::int64_t destMtimeNs = 0;
    bool walked = false;                 // listed and handled: counted when it is left
    OrderedOutput::Writer out;           // its lines; after its sub-folders', those of leaving it
    std::atomic<std::size_t> pending{1}; // pieces of work in it not yet ended
    std::atomic<bool> touched{false};    // entries were added or removed in the destination folder

    // The destination folder is made by whichever piece of work needs it first.
    std::mutex mutex;
    std::shared_ptr<DestFolder> dest; // the open destination folder
    bool exists = false;              // the destination folder is there (or, with /L, would be)
    bool created = false;
    bool failed = false;
    int folds = -1; // names in the destination folder fold (1) or not (0); -1: not asked
};

// What the runs of a folder's files share: both listings, and the files taken
// with their counterparts.
struct Job::Files {
    Listing source, dest;
    Pairing pairing;
    std::vector<std::pair<const Entry*, const Entry*>> taken;
};

Job::Job(const Options& options, Output& output, std::string source, std::string dest, Roots roots,
         std::optional<Identity> logFile, std::time_t now)
    : options_(options), output_(output), sourceRoot_(std::move(source)),
      destRoot_(std::move(dest)), roots_(std::move(roots)), logFile_(logFile),
      selector_(options, now), destStep_(TimeRules{}.destStep) {
    timeRules_.twoSeconds = options.fatTimes;
    timeRules_.wholeHour = options.daylightSaving;
    timeRules_.compareMode = options.copy.attributes || options.copy.security;
    umask_ = umask(022);
    umask(umask_);
}

Job::~Job() = default;

std::string Job::shownName(const std::string& dir, const std::string& name) const {
    // Without folder lines a bare name would not tell where the file is.
    return options_.fullPaths || options_.noDirList ? joinPath(dir, name) : name;
}

void Job::countFile(std::uint64_t Tally::*column, std::uint64_t size) {
    const std::lock_guard<std::mutex> lock(tallyMutex_);
    summary_.files.*column += 1;
    summary_.bytes.*column += size;
}

void Job::countDir(std::uint64_t Tally::*column) {
    const std::lock_guard<std::mutex> lock(tallyMutex_);
    summary_.dirs.*column += 1;
}

bool Job::leadsBack(const Node& node, const Identity& id) const {
    if (destId_ && id == *destId_) {
        return true;
    }
    for (const Node* up = &node; up != nullptr; up = up->parent.get()) {
        if (up->id == id) {
            return true;
        }
    }
    return false;
}

bool Job::openSource(Node& node) {
    if (node.source) {
        return true;
    }
    Fd fd;
    FolderState state;
    int error = openFolderAt(node.parent->source->get(), node.name, node.followSource, fd, state);
    if (error == 0 && !(state.id == node.id) && leadsBack(*node.parent, state.id)) {
        error = ELOOP; // replaced since it was listed, by a way back up
    }
    if (error != 0) {
        node.out.write(errorLines(error, "Scanning Source Directory", displayDir(node.src)));
        countDir(&Tally::failed);
        return false;
    }
    node.id = state.id;
    node.source = std::make_shared<Fd>(std::move(fd));
    return true;
}

bool Job::openDest(Node& node) {
    if (node.dest || !node.exists || node.created) {
        return true;
    }
    Fd fd;
    FolderState state;
    int error = openFolderAt(node.parent->dest->fd(), node.name, false, fd, state);
    if (error == 0 && state.mountRoot) {
        error = EXDEV;
    }
    if (error != 0) {
        node.out.write(errorLines(error, "Scanning Destination Directory", displayDir(node.dst),
                                  error == EXDEV ? "A mount point: not entered." : ""));
        countDir(&Tally::failed);
        return false;
    }
    node.destMode = state.mode;
    node.destMtimeNs = nanoseconds(state.mtime);
    node.dest = std::make_shared<DestFolder>(std::move(fd), state);
    return true;
}

bool Job::ensureDir(Node& node, TextSink& out) {
    // The folders missing above it are made first, from the top down; below
    // a folder that could not be made, none is.
    std::vector<Node*> missing;
    bool made = true;
    for (Node* at = &node; at != nullptr; at = at->parent.get()) {
        const std::lock_guard<std::mutex> lock(at->mutex);
        if (at->failed || at->exists) {
            made = !at->failed;
            break;
        }
        missing.push_back(at);
    }
    for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
        const std::lock_guard<std::mutex> lock((*at)->mutex);
        made = made && makeDir(**at, out);
        (*at)->failed = (*at)->failed || !made;
    }
    return made;
}

// Makes the destination folder of "node", whose parent is there; called with
// the node's mutex held.
bool Job::makeDir(Node& node, TextSink& out) {
    if (node.failed || node.exists) {
        return !node.failed;
    }
    if (node.parent == nullptr && !options_.listOnly) {
        return false; // the root is made before the walk
    }
    if (!options_.listOnly) {
        DestFolder& parent = *node.parent->dest;
        parent.prepareChange();
        const mode_t mode = options_.dirCopy.attributes ? 0700 : 0777;
        Fd fd;
        FolderState state;
        int error =
            mkdirat(parent.fd(), node.name.c_str(), mode) != 0 && errno != EEXIST ? errno : 0;
        if (error == 0) {
            error = openFolderAt(parent.fd(), node.name, false, fd, state);
        }
        if (error != 0) {
            out.write(errorLines(error, "Creating Destination Directory", displayDir(node.dst)));
            return false;
        }
        node.dest = std::make_shared<DestFolder>(std::move(fd), state);
        node.parent->touched = true;
    }
    node.exists = true;
    node.created = true;
    return true;
}

bool Job::removeDestEntry(Node& node, const std::string& name, bool isDir, const char* what,
                          TextSink& out) {
    const auto start = Clock::now();
    node.dest->prepareChange();
    const int fd = node.dest->fd();
    const Identity* keep = logFile_ ? &*logFile_ : nullptr;
    const int error =
        isDir ? removeTree(fd, name, keep) : (unlinkat(fd, name.c_str(), 0) == 0 ? 0 : errno);
    {
        const std::lock_guard<std::mutex> lock(tallyMutex_);
        summary_.extraSeconds += secondsSince(start);
    }
    if (error != 0) {
        const std::string path = joinPath(node.dst, name);
        out.write(errorLines(error, what, isDir ? displayDir(path) : path));
        ++deleteFailures_;
        return false;
    }
    node.touched = true;
    return true;
}

void Job::handleExtras(Node& node, const Listing& dest, const std::vector<bool>& paired) {
    if (options_.excludeExtra) {
        return;
    }
    const bool purge = options_.purge && !options_.listOnly;
    for (std::size_t index = 0; index < dest.entries.size(); ++index) {
        const Entry& entry = dest.entries[index];
        if (paired[index]) {
            continue;
        }
        if (logFile_ && entry.id == *logFile_) {
            continue; // the run's own log
        }
        const std::string destPath = joinPath(node.dst, entry.name);
        if (entry.isDir) {
            if (selector_.dirNamedOut(entry.name, joinPath(node.src, entry.name), destPath)) {
                continue;
            }
            countDir(&Tally::extras);
            if (!options_.noDirList) {
                node.out.write(dirLine("*EXTRA Dir", -1, displayDir(destPath)));
            }
            if (purge) {
                removeDestEntry(node, entry.name, true, "Deleting Extra Directory", node.out);
            }
            continue;
        }
        const bool selected = selector_.included(entry.name) &&
                              !selector_.fileNamedOut(entry.name, joinPath(node.src, entry.name));
        if (!selected && !options_.reportAllExtras) {
            continue;
        }
        countFile(&Tally::extras, entry.facts.size);
        if (!options_.noFileList) {
            node.out.write(fileLine(options_, "*EXTRA File", entry.facts.size,
                                    shownName(node.dst, entry.name),
                                    static_cast<std::time_t>(entry.facts.mtimeNs / 1000000000)));
        }
        if (purge && selected) {
            removeDestEntry(node, entry.name, false, "Deleting Extra File", node.out);
        }
    }
}

void Job::copyWithRetries(CopyRequest request, std::uint64_t size, FileProgress* progress,
                          TextSink& out) {
    const auto start = Clock::now();
    const CopyProgress toProgress = [progress](std::uint64_t copied) { progress->update(copied); };
    if (progress != nullptr) {
        request.progress = &toProgress;
    }
    for (unsigned attempt = 0;; ++attempt) {
        // A full destination fails the copies that cannot fit at once; they
        // are neither tried nor retried while it stays full.
        if (!space_.worthTrying(request.destDir, size)) {
            out.write(errorLines(ENOSPC, "Copying File", request.source,
                                 "The destination is full; the copy is not tried."));
            space_.countGivenUp();
            countFile(&Tally::failed, size);
            return;
        }
        const CopyOutcome outcome = copyFile(request);
        if (outcome.error == 0) {
            {
                const std::lock_guard<std::mutex> lock(tallyMutex_);
                summary_.files.copied += 1;
                summary_.bytes.copied += size;
                summary_.copySeconds += secondsSince(start);
            }
            if (progress != nullptr) {
                progress->done();
            }
            if (outcome.moveError != 0) {
                reportMoveFailure(outcome.moveError, request.source, out);
            }
            return;
        }
        if (progress != nullptr) {
            progress->end(); // the error lines start on a line of their own
        }
        std::string text = errorLines(outcome.error, "Copying File", request.source);
        const bool vanished = outcome.error == ENOENT;
        const bool full = SpaceWatch::isFull(outcome.error);
        if (full) {
            space_.noteFull(request.destDir, outcome.error);
        }
        if (full && !space_.worthTrying(request.destDir, size)) {
            out.write(text);
            space_.countGivenUp();
            countFile(&Tally::failed, size);
            return;
        }
        if (attempt >= options_.retries || vanished) {
            if (!vanished) {
                text += "\nERROR: RETRY LIMIT EXCEEDED.\n\n";
            }
            out.write(text);
            countFile(&Tally::failed, size);
            return;
        }
        text += "Waiting " + std::to_string(options_.waitSeconds) + " seconds... Retrying...\n";
        out.write(text);
        std::this_thread::sleep_for(std::chrono::seconds(options_.waitSeconds));
        const std::lock_guard<std::mutex> lock(tallyMutex_);
        summary_.failedSeconds += options_.waitSeconds;
    }
}

void Job::startCopy(Node& node, const Entry& source, FileClass cls, TextSink& out) {
    const std::uint64_t size = source.facts.size;
    const std::string line = options_.noFileList
                                 ? std::string()
                                 : fileLine(options_, classTag(cls, true), size,
                                            shownName(node.src, source.name), source.mtime.tv_sec);
    // The percentage counts up on the file's line while its output goes out;
    // /MT leaves it out, as robocopy does.
    const bool showProgress = !line.empty() && !options_.noProgress && !options_.listOnly &&
                              options_.threads == 0 && ensureDir(node, out);
    std::optional<FileProgress> progress;
    if (showProgress) {
        progress.emplace(out, line, size);
    } else {
        out.write(line);
    }
    if (!ensureDir(node, out)) {
        countFile(&Tally::failed, size);
        return;
    }
    if (options_.listOnly) {
        countFile(&Tally::copied, size);
        return;
    }
    node.dest->prepareChange();
    CopyRequest request;
    request.source = joinPath(node.src, source.name);
    request.sourceDir = node.source->get();
    request.sourceName = source.name;
    request.followLink = source.isLink;
    request.destDir = node.dest->fd();
    request.name = source.name;
    request.flags = options_.copy;
    request.asLink = source.isLink && options_.copyLinks;
    request.newFileMode = 0666 & ~umask_;
    request.creationMask = umask_;
    request.moveSource = options_.moveFiles;
    request.timesSettled = timesSettleIn(*node.dest);
    request.newFile = cls == FileClass::Lonely;
    request.destDevice = node.dest->state().id.dev;
    node.touched = true;
    copyWithRetries(request, size, progress ? &*progress : nullptr, out);
}

void Job::handleFile(Node& node, const Entry& source, const Entry* dest, TextSink& out) {
    const std::uint64_t size = source.facts.size;
    if (source.broken) {
        out.write(errorLines(ENOENT, "Copying File", joinPath(node.src, source.name),
                             "The link points to nothing (broken symbolic link)."));
        countFile(&Tally::failed, size);
        return;
    }
    if (dest != nullptr && logFile_ && dest->id == *logFile_) {
        out.write(errorLines(EBUSY, "Copying File", joinPath(node.src, source.name),
                             "The destination is this run's own log file; it is not replaced."));
        countFile(&Tally::failed, size);
        return;
    }
    if (dest != nullptr && dest->isDir) {
        mismatchSeen_ = true;
        if (!options_.noFileList) {
            out.write(fileLine(options_, "*MISMATCH", size, shownName(node.src, source.name),
                               source.mtime.tv_sec));
        }
        if (!options_.purge) {
            countFile(&Tally::mismatch, size);
            return;
        }
        if (!options_.listOnly &&
            !removeDestEntry(node, source.name, true, "Deleting Mismatched Directory", out)) {
            countFile(&Tally::failed, size);
            return;
        }
        node.touched = true;
        dest = nullptr;
    }
    const FileClass cls =
        dest == nullptr ? FileClass::Lonely
                        : classify(source.facts, dest->facts, timeRulesFor(node, source, *dest));
    if (!wantsCopy(cls, options_) || !options_.copy.data) {
        countFile(&Tally::skipped, size);
        if (options_.verbose && !options_.noFileList) {
            out.write(fileLine(options_, classTag(cls, false), size,
                               shownName(node.src, source.name), source.mtime.tv_sec));
        }
        return;
    }
    startCopy(node, source, cls, out);
}

void Job::walkFolder(const NodePtr& node) {
    node->out.awaitTurn();
    if (node->mismatch) {
        mismatchSeen_ = true;
        if (!options_.noDirList) {
            node->out.write(dirLine("*MISMATCH", -1, displayDir(node->src)));
        }
        if (!options_.listOnly && !removeDestEntry(*node->parent, node->name, false,
                                                   "Deleting Mismatched File", node->out)) {
            countDir(&Tally::failed);
            partDone(node);
            return;
        }
    }
    visit(node);
    partDone(node);
}

void Job::visit(const NodePtr& self) {
    Node& node = *self;
    TextSink& out = node.out;
    if (node.level > deepestLevel) {
        out.write(errorLines(ENAMETOOLONG, "Scanning Source Directory", displayDir(node.src),
                             "The folder lies more than " + std::to_string(deepestLevel) +
                                 " levels deep; it is not walked."));
        countDir(&Tally::failed);
        return;
    }
    if (!openSource(node) ||
        (node.parent != nullptr && unmountedShare(node.source->get(), node.src, out)) ||
        !openDest(node)) {
        return;
    }
    const auto files = std::make_shared<Files>();
    Listing& source = files->source;
    Listing& dest = files->dest;
    source = listFolder(node.source->get(), Side::Source, options_.copyLinks);
    if (node.exists && !node.created && node.dest) {
        dest = listFolder(node.dest->fd(), Side::Dest, false);
    }
    if (source.error != 0) {
        if (node.parent == nullptr) {
            // An unreadable source folder ends the job like a missing one.
            out.write(errorLines(source.error, "Accessing Source Directory", displayDir(node.src)));
            sourceUnreadable_ = true;
            return;
        }
        out.write(errorLines(source.error, "Scanning Source Directory", displayDir(node.src)));
        countDir(&Tally::failed);
        return;
    }
    for (const Entry& entry : dest.entries) {
        if (dest.error == 0 && entry.error != 0) {
            dest.error = entry.error; // the folder is left as it is
            out.write(errorLines(entry.error, "Scanning Destination Directory",
                                 joinPath(node.dst, entry.name)));
        }
    }
    if (dest.error != 0) {
        if (dest.entries.empty()) {
            out.write(
                errorLines(dest.error, "Scanning Destination Directory", displayDir(node.dst)));
        }
        countDir(&Tally::failed);
        return;
    }
    if (node.parent == nullptr && emptySourceOverBackup(source, dest)) {
        out.write("ERROR : The Source Directory is empty and the Destination Directory is not.\n"
                  "        /PURGE and /MIR would delete the whole backup (is a share or disk "
                  "missing?); nothing was changed.\n");
        refused_ = true;
        return;
    }
    if (!options_.listOnly && node.dest && hasLeftoverNames(dest, source)) {
        node.dest->prepareChange();
        removeLeftovers(node.dest->fd(), dest, source);
    }
    callWalkHook(node.dst);

    // An entry that cannot be examined is an error, and its folder's listing
    // is incomplete: nothing is deleted there, since nothing can be called extra.
    const bool complete = source.complete();
    for (const Entry& entry : source.entries) {
        if (entry.error != 0) {
            out.write(
                errorLines(entry.error, "Accessing Source Entry", joinPath(node.src, entry.name)));
            countFile(&Tally::total, 0);
            countFile(&Tally::failed, 0);
        }
    }

    // Source and destination entries are paired by name; in a folder that
    // folds letter case, by folded name, and only one of the source names that
    // fold to one destination name is copied.
    files->pairing =
        pairEntries(source.entries, dest.entries, [&] { return foldsNames(node, &dest); });
    const Pairing& pairing = files->pairing;
    fixLetterCase(node, source, dest, pairing);
    const auto destOf = [&](const Entry& entry) -> const Entry* {
        const int index = pairing.destOf[static_cast<std::size_t>(&entry - source.entries.data())];
        return index < 0 ? nullptr : &dest.entries[static_cast<std::size_t>(index)];
    };
    const auto isShadowed = [&](const Entry& entry) {
        return pairing.shadowed[static_cast<std::size_t>(&entry - source.entries.data())];
    };

    // Files taking part, and the reason for each one left out.
    std::vector<std::pair<const Entry*, Exclusion>> excluded;
    Tally seen, seenBytes;
    const bool byPath = selector_.filesByPath();
    for (const Entry& entry : source.entries) {
        if (entry.error != 0 || entry.isDir || entry.special ||
            (entry.isLink && options_.skipLinkedFiles)) {
            continue;
        }
        const std::string path = byPath ? joinPath(node.src, entry.name) : std::string();
        const Exclusion reason = selector_.file(entry.name, path, entry.facts);
        if (reason == Exclusion::NotIncluded) {
            continue;
        }
        seen.total += 1;
        seenBytes.total += entry.facts.size;
        if (reason != Exclusion::None) {
            seen.skipped += 1;
            seenBytes.skipped += entry.facts.size;
            excluded.emplace_back(&entry, reason);
            continue;
        }
        if (isShadowed(entry)) {
            reportShadowed(node, source, pairing, entry, out);
            seen.failed += 1;
            seenBytes.failed += entry.facts.size;
            continue;
        }
        files->taken.emplace_back(&entry, destOf(entry));
    }
    {
        const std::lock_guard<std::mutex> lock(tallyMutex_);
        for (auto column : {&Tally::total, &Tally::skipped, &Tally::failed}) {
            summary_.files.*column += seen.*column;
            summary_.bytes.*column += seenBytes.*column;
        }
    }
    // A folder that does not exist yet only receives lonely files.
    const bool anyCopy = !files->taken.empty() && options_.copy.data && !options_.excludeLonely;

    const bool isNew = !node.exists || node.created;
    if (!node.exists && (options_.emptyDirs || anyCopy)) {
        ensureDir(node, out);
    }
    if (!options_.noDirList) {
        out.write(dirLine(isNew && node.exists ? "  New Dir" : "",
                          static_cast<long long>(files->taken.size()), displayDir(node.src)));
    }
    if (options_.verbose && !options_.noFileList) {
        for (const auto& [entry, reason] : excluded) {
            out.write(fileLine(options_, exclusionTag(reason), entry->facts.size,
                               shownName(node.src, entry->name), entry->mtime.tv_sec));
        }
    }

    // The sub-folders to walk are settled before anything changes here.
    std::vector<NodePtr> children;
    const bool descend = options_.subdirs && (options_.levels == 0 || node.level < options_.levels);
    for (const Entry& entry : source.entries) {
        if (!descend || entry.error != 0 || !entry.isDir ||
            (entry.isLink && options_.skipLinkedDirs)) {
            continue;
        }
        auto child = std::make_shared<Node>();
        child->src = joinPath(node.src, entry.name);
        child->dst = joinPath(node.dst, entry.name);
        if (selector_.dirNamedOut(entry.name, child->src, child->dst)) {
            continue;
        }
        if (isShadowed(entry)) {
            reportShadowed(node, source, pairing, entry, out);
            countDir(&Tally::failed);
            continue;
        }
        if (leadsBack(node, entry.id)) {
            out.write(errorLines(ELOOP, "Scanning Source Directory", displayDir(child->src),
                                 "Symbolic link loop: the folder leads back to one of its own "
                                 "parents or to the destination; not followed."));
            countDir(&Tally::failed);
            continue;
        }
        const Entry* destEntry = destOf(entry);
        child->mismatch = destEntry != nullptr && !destEntry->isDir;
        child->exists = destEntry != nullptr && destEntry->isDir;
        if (child->mismatch && !options_.purge) {
            mismatchSeen_ = true;
            if (!options_.noDirList) {
                out.write(dirLine("*MISMATCH", -1, displayDir(child->src)));
            }
            countDir(&Tally::mismatch);
            continue;
        }
        if (destEntry == nullptr && options_.excludeLonely) {
            countDir(&Tally::total);
            countDir(&Tally::skipped);
            continue;
        }
        child->name = entry.name;
        child->parent = self;
        child->level = node.level + 1;
        child->followSource = entry.isLink;
        child->id = entry.id;
        child->mode = entry.facts.mode;
        child->atime = entry.atime;
        child->mtime = entry.mtime;
        children.push_back(std::move(child));
    }

    if (complete) {
        handleExtras(node, dest, pairing.destPaired);
    }

    // The files in runs: short enough that several threads share a folder's
    // copies, long enough that a run is worth handing over.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t next = 0; next < files->taken.size();) {
        const std::size_t first = next;
        std::uint64_t bytes = 0;
        while (next < files->taken.size() && next - first < runFiles && bytes < runBytes) {
            bytes += files->taken[next++].first->facts.size;
        }
        runs.emplace_back(first, next);
    }

    // Each run and each sub-folder gets its place in the output, in order;
    // what the folder writes when it is left comes after them all.
    node.walked = true;
    node.pending += runs.size() + children.size();
    std::vector<OrderedOutput::Writer> runOut;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        runOut.push_back(node.out.insert());
    }
    for (const NodePtr& child : children) {
        child->out = node.out.insert();
    }
    // The threads take the work queued last first: queued backwards, it is
    // taken in the order of the output.
    for (std::size_t i = children.size(); i-- > 0;) {
        pool_->submitFirst([this, child = children[i]] { walkFolder(child); });
    }
    for (std::size_t i = runs.size(); i-- > 1;) {
        auto place = std::make_shared<OrderedOutput::Writer>(std::move(runOut[i]));
        pool_->submitFirst([this, self, files, run = runs[i], place] {
            place->awaitTurn();
            copyFiles(self, files, run.first, run.second, *place);
        });
    }
    if (!runs.empty()) {
        copyFiles(self, files, runs[0].first, runs[0].second, runOut[0]);
    }
}

void Job::copyFiles(const NodePtr& node, const std::shared_ptr<Files>& files, std::size_t begin,
                    std::size_t end, OrderedOutput::Writer& out) {
    for (std::size_t i = begin; i < end; ++i) {
        handleFile(*node, *files->taken[i].first, files->taken[i].second, out);
    }
    out.end();
    partDone(node);
}

void Job::partDone(NodePtr node) {
    // The last piece of work to end in a folder leaves it, and may be the last
    // one in the folder above.
    while (node != nullptr && node->pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        if (node->walked) {
            leave(*node);
        }
        node->out.end();
        // Let go of the folder above on the way up: a deep chain of folders
        // is freed one at a time, not by a recursion as deep as the tree.
        NodePtr up = std::move(node->parent);
        node = std::move(up);
    }
}

bool Job::foldsNames(Node& node, const Listing* listing) {
    // A folder made in this run takes after the folder it was made in; the
    // answer is kept by each folder on the way.
    static const Listing unlisted;
    std::vector<Node*> asked;
    int folds = -1;
    for (Node* at = &node; folds < 0; at = at->parent.get()) {
        const std::lock_guard<std::mutex> lock(at->mutex);
        if (at->folds >= 0) {
            folds = at->folds;
            break;
        }
        asked.push_back(at);
        if (at->dest && !at->created) {
            const int fd = at->dest->fd();
            folds = folderFolds(fd, at == &node && listing ? *listing : unlisted,
                                [&] { return fileSystemFoldsAt(fd); });
        } else if (at->parent == nullptr) {
            const int fd = at->dest ? at->dest->fd() : roots_.dest.get();
            folds = fd >= 0 && fileSystemFoldsAt(fd);
        }
    }
    for (Node* at : asked) {
        const std::lock_guard<std::mutex> lock(at->mutex);
        at->folds = folds;
    }
    return folds == 1;
}

bool Job::fileSystemFoldsAt(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        return false;
    }
    const std::lock_guard<std::mutex> lock(fileSystemsMutex_);
    const auto known = fileSystemFolds_.find(st.st_dev);
    if (known != fileSystemFolds_.end()) {
        return known->second;
    }
    const bool folds = fileSystemFolds(fd, !options_.listOnly);
    fileSystemFolds_.emplace(st.st_dev, folds);
    return folds;
}

// A local disk keeps the times set on a copy; a network or FUSE mount may
// stamp it anew when it is closed, so there the copy is looked at again.
bool Job::timesSettleIn(const DestFolder& folder) {
    const dev_t device = folder.state().id.dev;
    const std::lock_guard<std::mutex> lock(fileSystemsMutex_);
    const auto known = timesSettle_.find(device);
    if (known != timesSettle_.end()) {
        return known->second;
    }
    struct statfs fs {};
    const long type = fstatfs(folder.fd(), &fs) == 0 ? static_cast<long>(fs.f_type) : 0;
    const bool settle = type == fsmagic::ext4 || type == fsmagic::xfs || type == fsmagic::btrfs ||
                        type == fsmagic::tmpfs || type == fsmagic::f2fs;
    timesSettle_.emplace(device, settle);
    return settle;
}

void Job::fixLetterCase(Node& node, const Listing& source, Listing& dest, const Pairing& pairing) {
    if (!pairing.folds || options_.listOnly || !node.dest) {
        return;
    }
    for (std::size_t i = 0; i < source.entries.size(); ++i) {
        const int index = pairing.destOf[i];
        if (index < 0 || pairing.shadowed[i]) {
            continue;
        }
        Entry& entry = dest.entries[static_cast<std::size_t>(index)];
        const std::string& wanted = source.entries[i].name;
        if (entry.name == wanted || namedOut(node, source.entries[i])) {
            continue; // an excluded name is left as it is
        }
        // A rename to the same entry under another case is a no-op for some
        // file systems, so the name goes by way of a scratch name.
        node.dest->prepareChange();
        const int fd = node.dest->fd();
        const std::string scratch =
            std::string(tempPrefix) + std::to_string(getpid()) + ".rename.tmp";
        int error = 0;
        if (renameat(fd, entry.name.c_str(), fd, scratch.c_str()) != 0) {
            error = errno;
        } else if (renameat(fd, scratch.c_str(), fd, wanted.c_str()) != 0) {
            error = errno;
            (void)renameat(fd, scratch.c_str(), fd, entry.name.c_str());
        }
        if (error != 0) {
            node.out.write(
                errorLines(error, "Renaming Destination Entry", joinPath(node.dst, entry.name)));
            ++deleteFailures_;
            continue;
        }
        entry.name = wanted;
        node.touched = true;
    }
}

bool Job::namedOut(const Node& node, const Entry& entry) const {
    const std::string path = joinPath(node.src, entry.name);
    return entry.isDir
               ? selector_.dirNamedOut(entry.name, path, joinPath(node.dst, entry.name))
               : !selector_.included(entry.name) || selector_.fileNamedOut(entry.name, path);
}

void Job::reportShadowed(const Node& node, const Listing& source, const Pairing& pairing,
                         const Entry& entry, TextSink& out) {
    const auto index = static_cast<std::size_t>(&entry - source.entries.data());
    const std::string& winner =
        source.entries[static_cast<std::size_t>(pairing.takenBy[index])].name;
    const std::string path = joinPath(node.src, entry.name);
    out.write(errorLines(EEXIST, entry.isDir ? "Copying Directory" : "Copying File",
                         entry.isDir ? displayDir(path) : path,
                         "The destination does not tell letter case apart, and \"" + winner +
                             "\" takes this name there; not copied."));
}

TimeRules Job::timeRulesFor(Node& node, const Entry& source, const Entry& dest) {
    // The step in which the destination keeps times is learnt the first time
    // a destination time differs from its source's.
    if (dest.facts.mtimeNs != source.facts.mtimeNs && node.dest) {
        std::call_once(timeStepLearnt_,
                       [&] { destStep_ = timeResolutionOf(node.dest->fd(), !options_.listOnly); });
    }
    TimeRules rules = timeRules_;
    rules.destStep = destStep_;
    return rules;
}

void Job::leave(Node& node) {
    countDir(&Tally::total);
    countDir(node.failed ? &Tally::failed : node.created ? &Tally::copied : &Tally::skipped);
    if (node.dest && !node.failed && !options_.listOnly) {
        const bool setMode =
            options_.dirCopy.attributes && (node.created || node.destMode != node.mode);
        const bool setTimes =
            options_.dirCopy.times &&
            (node.created || node.touched || node.destMtimeNs != nanoseconds(node.mtime));
        node.dest->finish(setMode ? std::optional<unsigned>(node.mode) : std::nullopt,
                          setTimes ? std::optional(std::pair(node.atime, node.mtime))
                                   : std::nullopt);
    }
    node.dest.reset(); // the last holder sets the bits and times
    if (options_.moveDirs && !options_.listOnly) {
        removeMovedFolder(node);
    }
    node.source.reset();
}

void Job::removeMovedFolder(Node& node) {
    if (node.parent == nullptr || node.followSource || !node.source || !node.parent->source) {
        return; // the source root stays, and a folder reached through a link is not ours
    }
    const int error = removeEmptySourceFolder(node.parent->source->get(), node.name, node.id);
    if (error != 0) {
        node.out.write(errorLines(error, "Deleting Source Directory", displayDir(node.src)));
        ++deleteFailures_;
    }
}

void Job::reportMoveFailure(int error, const std::string& path, TextSink& out) {
    const char* why =
        error == sourceChangedError ? "The source changed after it was copied; it is kept."
        : error == ELOOP            ? "The source is a symbolic link, followed for the copy; the "
                                      "link and its target are kept."
                                    : "";
    out.write(errorLines(error, "Deleting Source File", path, why));
    ++deleteFailures_;
}

bool Job::createRoot(Node& root) {
    Fd fd = std::move(roots_.dest);
    FolderState state = roots_.destState;
    for (std::size_t i = 0; i < roots_.missing.size(); ++i) {
        const std::string& name = roots_.missing[i];
        const bool last = i + 1 == roots_.missing.size();
        const mode_t mode = last && options_.dirCopy.attributes ? 0700 : 0777;
        Fd next;
        int error = mkdirat(fd.get(), name.c_str(), mode) != 0 && errno != EEXIST ? errno : 0;
        if (error == 0) {
            error = openFolderAt(fd.get(), name, false, next, state);
        }
        if (error != 0) {
            output_.write(
                errorLines(error, "Creating Destination Directory", displayDir(destRoot_)));
            return false;
        }
        fd = std::move(next);
    }
    root.exists = true;
    root.created = true;
    root.dest = std::make_shared<DestFolder>(std::move(fd), state);
    return true;
}

int Job::run() {
    forgetRefusals(); // what file systems refused is remembered for one run
    forgetUnnamedRefusals();
    const auto start = Clock::now();
    const auto root = std::make_shared<Node>();
    root->src = sourceRoot_;
    root->dst = destRoot_;
    root->id = roots_.sourceState.id;
    root->mode = roots_.sourceState.mode;
    root->atime = roots_.sourceState.atime;
    root->mtime = roots_.sourceState.mtime;
    root->source = std::make_shared<Fd>(std::move(roots_.source));
    findUnmountedShares(root->source->get());

    if (roots_.missing.empty()) {
        root->exists = true;
        root->destMode = roots_.destState.mode;
        root->destMtimeNs = nanoseconds(roots_.destState.mtime);
        root->dest = std::make_shared<DestFolder>(std::move(roots_.dest), roots_.destState);
        // The destination named on the command line may itself be a link; it
        // is shown and matched by the folder it leads to.
        char real[PATH_MAX];
        if (realpath(destRoot_.c_str(), real) != nullptr) {
            root->dst = real;
        }
    } else if (!options_.listOnly && !createRoot(*root)) {
        return ExitFatal;
    }
    if (root->dest) {
        destId_ = root->dest->state().id;
        destFlush_ = Fd(fcntl(root->dest->fd(), F_DUPFD_CLOEXEC, 0));
    }

    // Folders are listed and files copied on as many threads as /MT names,
    // else on the cores the run may use; the output keeps the order of a walk
    // on one thread.
    const unsigned threads =
        options_.threads > 0 ? options_.threads : std::min(coresToUse(), mostThreads);
    {
        OrderedOutput ordered(output_, heldOutputLimit);
        root->out = ordered.start();
        pool_ = std::make_unique<TaskPool>(threads);
        pool_->submit([this, root] { walkFolder(root); });
        pool_->drain();
        pool_.reset();
    }
    flushDestination();
    if (sourceUnreadable_ || refused_) {
        return ExitFatal;
    }
    if (space_.givenUp() > 0) {
        output_.write("ERROR : The destination is full: " + std::to_string(space_.givenUp()) +
                      " file(s) not copied.\n");
    }
    summary_.totalSeconds = secondsSince(start);

    int bits = 0;
    if (summary_.files.copied > 0) {
        bits |= ExitCopied;
    }
    if (summary_.files.extras > 0 || summary_.dirs.extras > 0) {
        bits |= ExitExtras;
    }
    if (mismatchSeen_) {
        bits |= ExitMismatch;
    }
    if (summary_.files.failed > 0 || summary_.dirs.failed > 0 || deleteFailures_ > 0 ||
        flushFailed_) {
        bits |= ExitFailed;
    }
    return bits;
}

} // namespace rc
