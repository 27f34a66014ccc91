// Copying single files: data, permission bits and times arrive; a copy that
// fails part-way leaves neither a partial file under the real name nor a
// temporary file behind.
#include "app.hpp"
#include "copier.hpp"
#include "support.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace rctest;

namespace {

// The test's source and target folders, held open as the walk holds them.
class Folders {
  public:
    // Creates src and dst under the test folder and holds both open as directory descriptors for
    // as long as the object lives.
    explicit Folders(const TempDir& dir) : dir_(dir) {
        makeDirs(dir / "src");
        makeDirs(dir / "dst");
        source_ = open((dir / "src").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        dest_ = open((dir / "dst").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    ~Folders() {
        close(source_);
        close(dest_);
    }
    Folders(const Folders&) = delete;
    Folders& operator=(const Folders&) = delete;

    // Fills in both ways of reaching the source (its path, and its folder descriptor with its
    // name) and the target folder descriptor; every other field keeps its CopyRequest default.
    rc::CopyRequest request(const std::string& name) const {
        rc::CopyRequest r;
        r.source = dir_ / ("src/" + name);
        r.sourceDir = source_;
        r.sourceName = name;
        r.destDir = dest_;
        r.name = name;
        return r;
    }

  private:
    // A reference: the TempDir passed in must outlive this object.
    const TempDir& dir_;
    int source_ = -1, dest_ = -1;
};

// Names in the folder that are left over temporary files.
int leftovers(const std::string& folder) {
    int count = 0;
    for (const auto& [name, kind] : snapshot(folder)) {
        // rfind from position 0 can only match at the start, so this is a prefix test for the
        // temporary name.
        if (name.rfind(rc::tempPrefix, 0) == 0) {
            ++count;
        }
    }
    return count;
}

// Fails every copy once at least one chunk has been written.
int failAfterFirstChunk(const std::string&, std::uint64_t copied) {
    // The call at 0 bytes lets the first chunk through; every later call fails with EIO.
    return copied > 0 ? EIO : 0;
}

// Changes the source once, in the way chosen, right after the first chunk.
enum class Change { truncate, append, rewrite, rewriteKeepTimes };
// Set by ChangeOnce and read by changeSource; changePending makes the change happen on one call
// only.
std::atomic<Change> changeKind{Change::truncate};
std::atomic<bool> changePending{false};

int changeSource(const std::string& source, std::uint64_t) {
    // exchange clears the flag as it reads it, so only the first call changes the source and every
    // later one returns 0 without touching it.
    if (!changePending.exchange(false)) {
        return 0;
    }
    // The size and times from before the change: truncate and append work from st_size, and
    // rewriteKeepTimes puts st_atim and st_mtim back.
    struct stat st {};
    EXPECT_EQ(stat(source.c_str(), &st), 0);
    const int fd = open(source.c_str(), O_WRONLY);
    EXPECT_GE(fd, 0);
    switch (changeKind.load()) {
    case Change::truncate:
        EXPECT_EQ(ftruncate(fd, st.st_size / 2), 0);
        break;
    case Change::append:
        EXPECT_EQ(pwrite(fd, "more", 4, st.st_size), 4);
        break;
    case Change::rewrite:
    case Change::rewriteKeepTimes:
        // Three bytes written over existing data at offset 1000 of the 600 KiB source, so the size
        // stays the same.
        EXPECT_EQ(pwrite(fd, "new", 3, 1000), 3);
        break;
    }
    // With the old times back, both size and modification time match what was read before, yet the
    // copy must still be refused as changed.
    if (changeKind.load() == Change::rewriteKeepTimes) {
        const timespec times[2] = {st.st_atim, st.st_mtim};
        EXPECT_EQ(futimens(fd, times), 0);
    }
    close(fd);
    return 0;
}

struct MethodGuard {
    // Forgets refusals both before and after, so a method refused in one case is not skipped in
    // the next; the destructor restores clone as the first method.
    explicit MethodGuard(rc::CopyMethod method) {
        rc::forgetRefusals();
        rc::setFirstCopyMethod(method);
    }
    ~MethodGuard() {
        rc::setFirstCopyMethod(rc::CopyMethod::clone);
        rc::forgetRefusals();
    }
};

struct HookGuard {
    // Installs the hook for one scope and removes it on exit, even when an ASSERT returns early.
    explicit HookGuard(rc::FaultHook hook) { rc::setFaultHook(hook); }
    ~HookGuard() { rc::setFaultHook(nullptr); }
};

struct ChangeOnce {
    // Arms one change of the given kind; the destructor disarms it, so a change that never
    // happened does not carry over into the next case.
    explicit ChangeOnce(Change kind) {
        changeKind = kind;
        changePending = true;
        rc::setFaultHook(changeSource);
    }
    ~ChangeOnce() {
        rc::setFaultHook(nullptr);
        changePending = false;
    }
};

} // namespace

TEST(CopyFile, CarriesDataModeAndTimes) {
    TempDir dir;
    writeFile(dir / "src/a.bin", pattern(70000));
    chmod((dir / "src/a.bin").c_str(), 0751);
    setMtime(dir / "src/a.bin", 1500000000, 123456789);
    makeDirs(dir / "dst");
    // The temporary Folders lives until the end of the full expression, so its descriptors stay
    // open throughout copyFile.
    const auto outcome = rc::copyFile(Folders(dir).request("a.bin"));
    ASSERT_EQ(outcome.error, 0);
    EXPECT_EQ(outcome.bytes, 70000u);
    EXPECT_TRUE(readFile(dir / "dst/a.bin") == pattern(70000));
    EXPECT_EQ(modeOf(dir / "dst/a.bin"), 0751u);
    EXPECT_EQ(mtimeNs(dir / "dst/a.bin"), 1500000000LL * 1000000000 + 123456789);
    EXPECT_EQ(leftovers(dir / "dst"), 0);
}

TEST(CopyFile, FlagsDecideModeAndTimes) {
    TempDir dir;
    writeFile(dir / "src/a", "abc");
    chmod((dir / "src/a").c_str(), 0700);
    setMtime(dir / "src/a", 1400000000);
    makeDirs(dir / "dst");
    const Folders folders(dir);
    rc::CopyRequest r = folders.request("a");
    // Only the first flag is set: the expectations below show the copy then takes newFileMode,
    // 0640, instead of the source's 0700, and does not take the source's time.
    r.flags = rc::CopyFlags{true, false, false, false, false};
    r.newFileMode = 0640;
    ASSERT_EQ(rc::copyFile(r).error, 0);
    EXPECT_EQ(modeOf(dir / "dst/a"), 0640u);
    EXPECT_NE(mtimeNs(dir / "dst/a"), 1400000000LL * 1000000000);
}

TEST(CopyFile, ReplacesFileAndLinkWithoutWritingThroughTheLink) {
    TempDir dir;
    writeFile(dir / "src/a", "new content");
    writeFile(dir / "dst/a", "old");
    writeFile(dir / "src/b", "bbb");
    writeFile(dir / "outside/target", "must stay");
    // dst/b is a link to a file outside the target; the copy must replace the link itself, which
    // snapshot then shows as the regular file "f:bbb", while the link's target keeps its text.
    ASSERT_EQ(symlink((dir / "outside/target").c_str(), (dir / "dst/b").c_str()), 0);
    ASSERT_EQ(rc::copyFile(Folders(dir).request("a")).error, 0);
    ASSERT_EQ(rc::copyFile(Folders(dir).request("b")).error, 0);
    EXPECT_EQ(readFile(dir / "dst/a"), "new content");
    EXPECT_EQ(readFile(dir / "dst/b"), "bbb");
    EXPECT_EQ(snapshot(dir / "dst")["b"], "f:bbb");
    EXPECT_EQ(readFile(dir / "outside/target"), "must stay");
}

TEST(CopyFile, FailureHalfWayKeepsOldVersionAndLeavesNoTemporaryFile) {
    for (const rc::CopyMethod method : {rc::CopyMethod::clone, rc::CopyMethod::readWrite}) {
        const MethodGuard methodGuard(method);
        TempDir dir;
        writeFile(dir / "src/big", pattern(600 * 1024));
        writeFile(dir / "src/new", pattern(600 * 1024));
        // big has an earlier version that must survive; new has none, so after the failure nothing
        // may exist under its name.
        writeFile(dir / "dst/big", "previous version");
        const HookGuard guard(failAfterFirstChunk);
        const auto replaced = rc::copyFile(Folders(dir).request("big"));
        const auto fresh = rc::copyFile(Folders(dir).request("new"));
        EXPECT_EQ(replaced.error, EIO);
        EXPECT_EQ(fresh.error, EIO);
        // More than 0 bytes shows the failure came after data was written, which is the case where
        // a partial file could be left behind.
        EXPECT_GT(fresh.bytes, 0u);
        EXPECT_EQ(readFile(dir / "dst/big"), "previous version");
        EXPECT_FALSE(exists(dir / "dst/new"));
        EXPECT_EQ(leftovers(dir / "dst"), 0);
    }
}

// A source that someone writes to while it is copied: the copy holds neither
// version, so it must not take the real name; the earlier copy stays.
TEST(CopyFile, SourceChangedDuringTheCopyIsNotPutInPlace) {
    const struct {
        const char* change;
        Change kind;
    } changes[] = {
        {"cut to half its size", Change::truncate},
        {"grown at its end", Change::append},
        {"rewritten at the same size", Change::rewrite},
        {"rewritten with its old times put back", Change::rewriteKeepTimes},
    };
    for (const rc::CopyMethod method : {rc::CopyMethod::clone, rc::CopyMethod::readWrite}) {
        const MethodGuard methodGuard(method);
        for (const auto& c : changes) {
            TempDir dir;
            writeFile(dir / "src/f", pattern(600 * 1024));
            setMtime(dir / "src/f", 1500000000);
            writeFile(dir / "dst/f", "previous version");
            // Declared inside the loop, so each case arms a fresh change and disarms it at the end
            // of its own iteration.
            const ChangeOnce change(c.kind);
            const auto outcome = rc::copyFile(Folders(dir).request("f"));
            const std::string where =
                std::string(c.change) +
                (method == rc::CopyMethod::clone ? ", in-kernel copy" : ", read/write");
            EXPECT_EQ(outcome.error, rc::sourceChangedError) << where;
            EXPECT_EQ(readFile(dir / "dst/f"), "previous version") << where;
            EXPECT_EQ(leftovers(dir / "dst"), 0) << where;
        }
    }
}

// Set-user-ID and set-group-ID bits arrive only with the owner (/COPY:...O or
// S), as "cp -p" keeps them: otherwise whoever runs the copy would own them.
TEST(CopyFile, ModeArrivesWhateverTheUmaskTakesAway) {
    // arrives is the source mode minus the set-ID bits (06000) when the owner is not copied, while
    // the sticky bit stays; for example, 06750 with umask 077 and no owner gives 0750: both set-ID
    // bits go, and the group bits the umask would remove are put back.
    const struct {
        mode_t source;
        mode_t umask;
        bool owner; // the owner is copied too
        mode_t arrives;
    } cases[] = {
        {0751, 022, false, 0751}, // allowed by the umask: created so
        {0666, 022, false, 0666}, // bits the umask removes at creation are put back
        {0777, 077, false, 0777},  {0400, 022, false, 0400},
        {04755, 022, true, 04755}, // special bits only once the data is complete
        {02750, 022, true, 02750}, {01777, 022, false, 01777},
        {04755, 022, false, 0755}, // no owner: no set-ID bits
        {06750, 077, false, 0750},
    };
    for (const auto& c : cases) {
        TempDir dir;
        writeFile(dir / "src/a", "data");
        ASSERT_EQ(chmod((dir / "src/a").c_str(), c.source), 0);
        makeDirs(dir / "dst");
        const Folders folders(dir);
        rc::CopyRequest r = folders.request("a");
        r.creationMask = c.umask;
        r.flags.owner = c.owner;
        // The process umask is set to the same value as creationMask for this one copy and
        // restored right after, so later cases and tests create files with the old one.
        const mode_t previous = umask(c.umask);
        const auto outcome = rc::copyFile(r);
        umask(previous);
        ASSERT_EQ(outcome.error, 0);
        // std::oct prints the failing source mode in octal, as the table writes it.
        EXPECT_EQ(modeOf(dir / "dst/a"), static_cast<unsigned>(c.arrives)) << std::oct << c.source;
        EXPECT_EQ(readFile(dir / "dst/a"), "data");
    }
}

TEST(CopyFile, RealNameTakenByAFolderFailsAndLeavesItAlone) {
    TempDir dir;
    writeFile(dir / "src/a", "data");
    // dst/a is a folder with a file inside, and it holds the name the copy wants.
    writeFile(dir / "dst/a/inside", "kept");
    const auto outcome = rc::copyFile(Folders(dir).request("a"));
    EXPECT_EQ(outcome.error, EISDIR);
    EXPECT_EQ(readFile(dir / "dst/a/inside"), "kept");
    EXPECT_EQ(leftovers(dir / "dst"), 0);
}

TEST(CopyFile, RefusesFifoWithoutBlocking) {
    TempDir dir;
    makeDirs(dir / "src");
    makeDirs(dir / "dst");
    ASSERT_EQ(mkfifo((dir / "src/pipe").c_str(), 0644), 0);
    // Without a writer, a blocking open would wait forever (the test would hang).
    const auto outcome = rc::copyFile(Folders(dir).request("pipe"));
    EXPECT_EQ(outcome.error, EINVAL);
    EXPECT_FALSE(exists(dir / "dst/pipe"));
    EXPECT_EQ(leftovers(dir / "dst"), 0);
}

TEST(CopyFile, LinkCopiedAsLink) {
    TempDir dir;
    makeDirs(dir / "src");
    makeDirs(dir / "dst");
    ASSERT_EQ(symlink("../elsewhere/x", (dir / "src/l").c_str()), 0);
    const Folders folders(dir);
    rc::CopyRequest r = folders.request("l");
    // asLink copies the link itself: its relative target text arrives unchanged, neither followed
    // nor resolved.
    r.asLink = true;
    ASSERT_EQ(rc::copyFile(r).error, 0);
    EXPECT_EQ(snapshot(dir / "dst")["l"], "l:../elsewhere/x");
}

TEST(CopyFile, MissingSourceReported) {
    TempDir dir;
    makeDirs(dir / "src");
    makeDirs(dir / "dst");
    EXPECT_EQ(rc::copyFile(Folders(dir).request("gone")).error, ENOENT);
    EXPECT_EQ(leftovers(dir / "dst"), 0);
}

// A whole run retries a copy whose source changed as often as /R allows, then
// counts it as failed; the real name only ever holds a whole version.
TEST(CopyRetries, ChangedSourceIsRetriedThenCountedAsFailed) {
    // With /R:1, the retry after the one change succeeds, so the run reports a copy (exit 1) and
    // the file arrives; with /R:0, the single failure gives exit 8 and no file.
    const struct {
        const char* retries;
        int exitCode;
        bool arrives;
    } cases[] = {
        {"/R:1", 1, true},
        {"/R:0", 8, false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        writeFile(dir / "src/f", pattern(600 * 1024));
        makeDirs(dir / "dst");
        const ChangeOnce change(Change::append);
        std::FILE* console = std::tmpfile();
        ASSERT_NE(console, nullptr);
        const int code = rc::run({dir / "src", dir / "dst", c.retries, "/W:0"}, console);
        // ftell after the run gives how much was written; the buffer is then cut down to what
        // fread actually read back.
        std::string output(static_cast<std::size_t>(std::ftell(console)), '\0');
        std::rewind(console);
        output.resize(std::fread(output.data(), 1, output.size(), console));
        std::fclose(console);
        EXPECT_EQ(code, c.exitCode) << output;
        // In both cases the output reports the attempt that met the changed source as error 32.
        EXPECT_NE(output.find("ERROR 32 (0x00000020) Copying File"), std::string::npos) << output;
        if (c.arrives) {
            EXPECT_TRUE(readFile(dir / "dst/f") == readFile(dir / "src/f")) << c.retries;
        } else {
            EXPECT_FALSE(exists(dir / "dst/f")) << c.retries;
        }
        EXPECT_EQ(leftovers(dir / "dst"), 0) << c.retries;
    }
}
