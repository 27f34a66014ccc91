// One copy job: walks the source tree, pairs every folder with its counterpart
// in the destination, classifies the entries and copies, skips or deletes them.
// Both trees are walked through open folders, one name at a time: nothing
// below the two roots is ever reached through path text. Folders and runs of
// files are handled on several threads; the output keeps the order of a walk
// on one.
#pragma once

#include "classify.hpp"
#include "copier.hpp"
#include "dest_folder.hpp"
#include "listing.hpp"
#include "name_folding.hpp"
#include "options.hpp"
#include "ordered_output.hpp"
#include "report.hpp"
#include "roots.hpp"
#include "selection.hpp"
#include "space_watch.hpp"
#include "task_pool.hpp"

#include <atomic>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace rc {

class FileProgress;

// Exit code bits.
enum ExitBits : int {
    ExitCopied = 1,
    ExitExtras = 2,
    ExitMismatch = 4,
    ExitFailed = 8,
    ExitFatal = 16,
};

// Folders deeper than this below the source are an error, not walked.
inline constexpr unsigned deepestLevel = 1000;

class Job {
  public:
    // "source" and "dest" are the absolute folded paths, used for messages and
    // the selection; "roots" holds both folders open and has been checked for
    // overlap. "logFile" is the run's own log, which is never deleted.
    Job(const Options& options, Output& output, std::string source, std::string dest, Roots roots,
        std::optional<Identity> logFile, std::time_t now);
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // Runs the job; returns the exit bits (1, 2, 4, 8), or 16 when the
    // destination folder could not be created or the source not read.
    int run();
    const Summary& summary() const { return summary_; }

  private:
    struct Node;
    struct Files;
    using NodePtr = std::shared_ptr<Node>;

    bool createRoot(Node& root);
    bool openSource(Node& node);
    void findUnmountedShares(int sourceRoot);
    bool unmountedShare(int folder, const std::string& path, TextSink& out);
    bool openDest(Node& node);
    bool leadsBack(const Node& node, const Identity& id) const;
    bool ensureDir(Node& node, TextSink& out);
    bool makeDir(Node& node, TextSink& out);
    void walkFolder(const NodePtr& node);
    void visit(const NodePtr& node);
    void copyFiles(const NodePtr& node, const std::shared_ptr<Files>& files, std::size_t begin,
                   std::size_t end, OrderedOutput::Writer& out);
    void partDone(NodePtr node);
    void leave(Node& node);
    bool emptySourceOverBackup(const Listing& source, const Listing& dest) const;
    void flushDestination();
    void handleExtras(Node& node, const Listing& dest, const std::vector<bool>& paired);
    bool foldsNames(Node& node, const Listing* listing);
    bool fileSystemFoldsAt(int fd);
    bool timesSettleIn(const DestFolder& folder);
    void fixLetterCase(Node& node, const Listing& source, Listing& dest, const Pairing& pairing);
    bool namedOut(const Node& node, const Entry& entry) const;
    void reportShadowed(const Node& node, const Listing& source, const Pairing& pairing,
                        const Entry& entry, TextSink& out);
    TimeRules timeRulesFor(Node& node, const Entry& source, const Entry& dest);
    void handleFile(Node& node, const Entry& source, const Entry* dest, TextSink& out);
    void startCopy(Node& node, const Entry& source, FileClass cls, TextSink& out);
    void copyWithRetries(CopyRequest request, std::uint64_t size, FileProgress* progress,
                         TextSink& out);
    void reportMoveFailure(int error, const std::string& path, TextSink& out);
    void removeMovedFolder(Node& node);
    bool removeDestEntry(Node& node, const std::string& name, bool isDir, const char* what,
                         TextSink& out);
    void countFile(std::uint64_t Tally::*column, std::uint64_t size);
    void countDir(std::uint64_t Tally::*column);
    std::string shownName(const std::string& dir, const std::string& name) const;

    const Options& options_;
    Output& output_;
    std::string sourceRoot_, destRoot_;
    Roots roots_;
    std::optional<Identity> logFile_;
    Selector selector_;
    TimeRules timeRules_;
    std::once_flag timeStepLearnt_;
    std::atomic<std::int64_t> destStep_; // timeRules_.destStep, once learnt
    std::mutex fileSystemsMutex_;
    std::map<dev_t, bool> fileSystemFolds_; // answers of the scratch-file test
    std::map<dev_t, bool> timesSettle_;     // local disks, known by their type
    mode_t umask_;
    std::optional<Identity> destId_;
    std::atomic<bool> mismatchSeen_{false};
    std::atomic<bool> sourceUnreadable_{false};
    std::atomic<bool> refused_{false};        // nothing done: the job is refused as it stands
    bool flushFailed_ = false;                // what was written may not be on the disk
    Fd destFlush_;                            // the destination root, flushed at the end
    std::vector<std::string> unmountedBelow_; // empty mount points of missing shares
    SpaceWatch space_;
    std::atomic<std::uint64_t> deleteFailures_{0};
    std::unique_ptr<TaskPool> pool_;
    std::mutex tallyMutex_;
    Summary summary_;
};

} // namespace rc
