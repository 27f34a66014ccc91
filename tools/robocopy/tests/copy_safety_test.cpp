// What the copy program does on a bad day for a backup: a share that is not
// mounted, an empty source, temporaries of killed copies, a full disk, a
// target that keeps no owners, a flush that fails, a copy_file_range that
// breaks off, no file handle or little stack left, a tree moved while it is
// removed, and the edges of the age and retry options.
#include "copier.hpp"
#include "data_copy.hpp"
#include "fault_calls.hpp"
#include "leftovers.hpp"
#include "listing.hpp"
#include "options.hpp"
#include "selection.hpp"
#include "support.hpp"
#include "tree_removal.hpp"
#include "walk_hook.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace rctest;

namespace {

class Backup : public ::testing::Test {
  protected:
    void SetUp() override {
        writeFile(src("top.txt"), "top");
        writeFile(src("docs/a.txt"), "alpha");
        writeFile(src("docs/inner/c.txt"), "charlie");
        makeDirs(dst());
    }
    void TearDown() override {
        unsetenv("ROBOCOPY_FSTAB");
        disarmFaults();
    }
    std::string src(const std::string& relative = "") const { return sub("src", relative); }
    std::string dst(const std::string& relative = "") const { return sub("dst", relative); }
    std::string at(const std::string& relative) const { return dir_ / relative; }

    RunResult copy(std::vector<std::string> options) const {
        std::vector<std::string> args = {src(), dst(), "/W:0"};
        args.insert(args.end(), options.begin(), options.end());
        return runProgram(args);
    }

    TempDir dir_;

  private:
    std::string sub(const std::string& top, const std::string& relative) const {
        return relative.empty() ? dir_ / top : dir_ / (top + "/" + relative);
    }
};

// A file system mounted for the life of the object (root only).
class Mount {
  public:
    Mount(const char* what, const char* type, const std::string& onto, const char* data,
          unsigned long flags = 0)
        : onto_(onto) {
        makeDirs(onto);
        if (mount(what, onto.c_str(), type, flags, data) != 0) {
            error_ = std::string("cannot mount ") + type + " here: " + std::strerror(errno);
        }
    }
    ~Mount() {
        if (error_.empty()) {
            umount2(onto_.c_str(), MNT_DETACH);
        }
    }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    const std::string& error() const { return error_; }

  private:
    std::string onto_, error_;
};

int temporariesIn(const std::string& folder) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        count += rc::isTemporaryName(entry.path().filename().string()) ? 1 : 0;
    }
    return count;
}

} // namespace

// A source that /etc/fstab names as a mount point (or lies below one) with
// nothing mounted is a missing share: exit 16, the backup untouched. Mounted,
// it is copied as usual.
TEST_F(Backup, UnmountedShareIsAMissingSource) {
    ASSERT_EQ(copy({"/MIR"}).code, 1);
    const auto backup = snapshot(dst(), true);
    makeDirs(at("share"));
    makeDirs(at("with blank/daten"));
    ASSERT_EQ(symlink(at("share").c_str(), at("linked").c_str()), 0);
    const std::string fstab = at("fstab");
    const struct {
        std::string line, source;
        bool refused;
    } cases[] = {
        {"//nas/daten " + at("share") + " cifs noauto 0 0", at("share"), true},
        {"//nas/daten " + at("with\\040blank") + " cifs defaults 0 0", at("with blank/daten"),
         true},
        {"//nas/daten " + at("linked") + " cifs noauto 0 0", at("share"), true},
        {"# " + src() + " is only a comment", src(), false},
        {"/dev/sdb1 none swap sw 0 0\nUUID=1 / ext4 defaults 0 1", src(), false},
        {"//nas/daten " + at("share-other") + " cifs noauto 0 0", at("share"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        writeFile(fstab, c.line + "\n");
        setenv("ROBOCOPY_FSTAB", fstab.c_str(), 1);
        const auto result = runProgram({c.source, dst(), "/MIR", "/XX"});
        if (c.refused) {
            EXPECT_EQ(result.code, 16) << result.output;
            EXPECT_NE(result.output.find("Nothing is mounted on"), std::string::npos)
                << result.output;
        } else {
            EXPECT_LT(result.code, 8) << result.output;
        }
        EXPECT_EQ(snapshot(dst(), true), backup);
    }
    // A share mounted inside the source, missing: an error for that folder
    // (bit 8), and its backup is kept whole, also under /MIR.
    writeFile(fstab, "//nas/daten " + src("docs") + " cifs noauto 0 0\n");
    const auto inside = runProgram({src(), dst(), "/MIR"});
    EXPECT_EQ(inside.code, 8) << inside.output;
    EXPECT_NE(inside.output.find("Nothing is mounted on " + src("docs")), std::string::npos)
        << inside.output;
    EXPECT_EQ(snapshot(dst(), true), backup);
    if (geteuid() == 0) {
        writeFile(fstab, "//nas/daten " + at("share") + " cifs noauto 0 0\n");
        const Mount share(src().c_str(), nullptr, at("share"), nullptr, MS_BIND);
        if (share.error().empty()) {
            EXPECT_EQ(runProgram({at("share"), dst(), "/MIR"}).code, 0);
        }
    }
}

// /MIR and /PURGE from an empty source root over a backup would delete it all:
// refused with exit 16. Without purging, over an empty backup, with /XX, or
// with only the run's own log in the backup, the run goes on.
TEST_F(Backup, EmptySourceNeverEmptiesTheBackup) {
    ASSERT_EQ(copy({"/MIR"}).code, 1);
    makeDirs(at("empty"));
    makeDirs(at("fresh"));
    makeDirs(at("logged"));
    const auto backup = snapshot(dst(), true);
    const struct {
        std::string dest;
        std::vector<std::string> options;
        int code;
    } cases[] = {
        {dst(), {"/MIR"}, 16},
        {dst(), {"/PURGE"}, 16},
        {dst(), {"/MIR", "/L"}, 16},
        {dst(), {"/E"}, 2},
        {dst(), {"/MIR", "/XX"}, 0},
        {at("fresh"), {"/MIR"}, 0},
        {at("logged"), {"/MIR", "/LOG:" + at("logged/run.log")}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dest + " " + c.options[0]);
        std::vector<std::string> args = {at("empty"), c.dest};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto result = runProgram(args);
        EXPECT_EQ(result.code, c.code) << result.output;
        EXPECT_EQ(result.output.find("The Source Directory is empty") != std::string::npos,
                  c.code == 16)
            << result.output;
        EXPECT_EQ(snapshot(dst(), true), backup);
    }
}

// Temporaries of killed copies go on the next run that visits their folder,
// without being reported, also in a read-only backup folder; one that another
// run holds locked (it is writing it) stays, and so do names that only look
// similar, links, and files of that name that the source has too.
TEST_F(Backup, LeftoverTemporariesGoAndOnesBeingWrittenStay) {
    writeFile(src("docs/inner/.~copy.1.1.tmp"), "a source file of that name");
    ASSERT_EQ(copy({"/E"}).code, 1);
    writeFile(dst("docs/inner/.~copy.9.9.tmp"), "left over in a read-only folder");
    chmod(dst("docs/inner").c_str(), 0555);
    chmod(src("docs/inner").c_str(), 0555);
    const std::string leftover = dst("docs/.~copy.4242.0.tmp");
    const std::string held = dst("docs/.~copy.4343.7.tmp");
    writeFile(leftover, "half a file");
    writeFile(dst(".~copy.4242.1.tmp"), "");
    writeFile(held, "being written");
    writeFile(dst("docs/.~copy.notes"), "not ours");
    ASSERT_EQ(symlink("a.txt", dst("docs/.~copy.1.2.tmp").c_str()), 0);
    const int holder = open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);

    const auto listed = copy({"/E", "/L"});
    EXPECT_TRUE(exists(leftover)) << "list-only changes nothing";
    const auto result = copy({"/E", "/X"});
    close(holder);
    EXPECT_EQ(result.code, 2) << result.output; // the look-alike and the link are extras
    EXPECT_EQ(result.output.find("4242"), std::string::npos) << result.output;
    EXPECT_FALSE(exists(leftover));
    EXPECT_FALSE(exists(dst(".~copy.4242.1.tmp")));
    EXPECT_EQ(readFile(held), "being written");
    EXPECT_TRUE(exists(dst("docs/.~copy.notes")));
    EXPECT_TRUE(std::filesystem::is_symlink(dst("docs/.~copy.1.2.tmp")));
    EXPECT_FALSE(exists(dst("docs/inner/.~copy.9.9.tmp")));
    EXPECT_EQ(readFile(dst("docs/inner/.~copy.1.1.tmp")), "a source file of that name");
    EXPECT_EQ(modeOf(dst("docs/inner")), 0555u);
    // Once nobody holds it, the other run's temporary is a leftover too.
    EXPECT_EQ(copy({"/E"}).code, 2);
    EXPECT_FALSE(exists(held));
    EXPECT_TRUE(exists(dst("docs/inner/.~copy.1.1.tmp")));
    chmod(src("docs/inner").c_str(), 0755);
    chmod(dst("docs/inner").c_str(), 0755);
    (void)listed;
}

namespace {

std::string activeDest;
int temporariesSeen = -1;

// Looks for leftovers in the target folder while a copy writes its temporary,
// as a second run would.
int sweepDuringTheCopy(const std::string&, std::uint64_t) {
    if (temporariesSeen < 0) {
        const int fd = open(activeDest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        rc::Listing listing = rc::listFolder(fd, rc::Side::Dest, false);
        rc::removeLeftovers(fd, listing, rc::Listing{});
        close(fd);
        temporariesSeen = temporariesIn(activeDest);
    }
    return 0;
}

} // namespace

// A copy going on in the same folder keeps its temporary: it is locked while
// it is written, and the copy ends whole. A file new to the folder is written
// without a name, so there is no temporary to see at all.
TEST_F(Backup, CopyGoingOnKeepsItsTemporary) {
    const struct {
        bool replaces; // the folder holds an older copy of the file
        int temporaries;
    } cases[] = {{true, 1}, {false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.replaces ? "replaces" : "new");
        std::filesystem::remove_all(dst());
        writeFile(src("big.bin"), pattern(3 << 20));
        if (c.replaces) {
            writeFile(dst("big.bin"), "older");
            setMtime(dst("big.bin"), 1500000000);
        }
        activeDest = dst();
        temporariesSeen = -1;
        rc::setFaultHook(sweepDuringTheCopy);
        const auto result = runInProcess({src(), dst(), "/W:0"});
        rc::setFaultHook(nullptr);
        EXPECT_EQ(temporariesSeen, c.temporaries);
        EXPECT_EQ(result.code, 1) << result.output;
        EXPECT_EQ(readFile(dst("big.bin")), pattern(3 << 20));
        EXPECT_EQ(temporariesIn(dst()), 0);
    }
}

namespace {

std::string takenName;

// Another program makes a file under the name a new file is about to get.
void takeTheNameAfterTheListing(const std::string& destFolder) {
    if (!takenName.empty() && destFolder.find("/dst") != std::string::npos) {
        writeFile(takenName, "made meanwhile");
        takenName.clear();
    }
}

} // namespace

// A name taken between the listing and the copy of a new file: the copy
// replaces what took it, as it replaces an earlier copy, and leaves nothing
// else behind.
TEST_F(Backup, NameTakenBeforeANewFileIsNamedIsReplaced) {
    takenName = dst("top.txt");
    rc::setWalkHook(takeTheNameAfterTheListing);
    const auto result = runInProcess({src(), dst(), "top.txt", "/W:0", "/R:0"});
    rc::setWalkHook(nullptr);
    EXPECT_TRUE(takenName.empty());
    EXPECT_EQ(result.code, 1) << result.output;
    EXPECT_EQ(readFile(dst("top.txt")), "top");
    EXPECT_EQ(temporariesIn(dst()), 0);
}

// A full destination: the copies that cannot fit fail at once, without
// retries or waits, the run says how many were not copied, and what was
// there stays whole. Once space comes back (an extra deleted by /MIR), the
// copies go on.
TEST_F(Backup, FullDiskFailsFastAndGoesOnWhenSpaceComesBack) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    }
    const Mount disk("tmpfs", "tmpfs", at("disk"), "size=1m,mode=0755");
    if (!disk.error().empty()) {
        GTEST_SKIP() << disk.error();
    }
    for (const char* name : {"a1.bin", "a2.bin", "a3.bin"}) {
        writeFile(src(name), pattern(300 << 10, name[1]));
    }
    writeFile(src("zlate/s.bin"), pattern(400 << 10, 9));
    writeFile(at("disk/b/zlate/big.bin"), pattern(800 << 10, 7));
    writeFile(at("disk/b/docs/a.txt"), "alpha");

    // On one thread, so that the folder's files meet the full disk before the
    // extra file in the sub-folder is purged.
    const auto result = runProgram({src(), at("disk/b"), "/MIR", "/R:2", "/W:5", "/MT:1"});
    EXPECT_EQ(result.code & 8, 8) << result.output;
    EXPECT_EQ(result.output.find("Waiting"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("The destination is full: 3 file(s) not copied."),
              std::string::npos)
        << result.output;
    EXPECT_EQ(summaryRow(result.output, "Files :").at(4), "3") << result.output;
    EXPECT_FALSE(exists(at("disk/b/zlate/big.bin")));
    EXPECT_EQ(readFile(at("disk/b/zlate/s.bin")), pattern(400 << 10, 9));
    EXPECT_EQ(readFile(at("disk/b/docs/a.txt")), "alpha");
    EXPECT_EQ(temporariesIn(at("disk/b")), 0);
}

// Owners and permission bits that the target cannot keep (FAT, exFAT, shares:
// "not supported", "not implemented", "not permitted") are skipped and the
// data is copied; any other failure fails the copy and leaves no file.
TEST_F(Backup, OwnersAndModesTheTargetCannotKeepAreSkipped) {
    chmod(src("top.txt").c_str(), 04751);
    const struct {
        Call call;
        int error;
        bool copied;
    } cases[] = {
        {Call::fchown, EPERM, true}, {Call::fchown, ENOSYS, true}, {Call::fchown, EOPNOTSUPP, true},
        {Call::fchmod, EPERM, true}, {Call::fchmod, ENOSYS, true}, {Call::fchmod, EOPNOTSUPP, true},
        {Call::fchown, EIO, false},  {Call::fchmod, EIO, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.call)) + " " + std::strerror(c.error));
        std::filesystem::remove_all(dst());
        const FaultGuard guard;
        armFault(c.call, c.error);
        const auto result = runInProcess({src(), dst(), "top.txt", "/COPYALL", "/R:0", "/W:0"});
        EXPECT_GT(callsMade(c.call), 0);
        if (c.copied) {
            EXPECT_EQ(result.code, 1) << result.output;
            EXPECT_EQ(readFile(dst("top.txt")), "top");
            // Without the source's owner the set-user-ID bit is not kept.
            EXPECT_EQ(modeOf(dst("top.txt")) & 04000, 0u);
        } else {
            EXPECT_EQ(result.code, 8) << result.output;
            EXPECT_FALSE(exists(dst("top.txt")));
        }
        EXPECT_EQ(temporariesIn(dst()), 0);
    }
}

namespace {

// Output of a shell command and whether it ran and exited with 0.
bool shell(const std::string& command, std::string* output = nullptr) {
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return false;
    }
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        text += buffer;
    }
    if (output != nullptr) {
        *output = text;
    }
    return pclose(pipe) == 0;
}

// An exFAT file system (FUSE, on a loop device) for the life of the object,
// the kind of USB disk an office backs up onto: it keeps no owners and no
// permission bits.
class ExfatDisk {
  public:
    explicit ExfatDisk(const TempDir& dir) : image_(dir / "exfat.img"), mountPoint_(dir / "usb") {
        if (geteuid() != 0) {
            why_ = "needs root for a loop device";
            return;
        }
        for (const char* tool : {"/usr/sbin/mkfs.exfat", "/usr/sbin/mount.exfat-fuse"}) {
            if (access(tool, X_OK) != 0) {
                why_ = std::string(tool) + " is not installed (exfatprogs, exfat-fuse)";
                return;
            }
        }
        makeDirs(mountPoint_);
        std::string loop;
        if (!shell("truncate -s 16M '" + image_ + "' && mkfs.exfat '" + image_ + "'") ||
            !shell("losetup -f --show '" + image_ + "'", &loop)) {
            why_ = "cannot make an exFAT image on a loop device: " + loop;
            return;
        }
        loop_ = loop.substr(0, loop.find('\n'));
        std::string out;
        if (!shell("timeout 20 mount.exfat-fuse " + loop_ + " '" + mountPoint_ + "'", &out)) {
            why_ = "cannot mount exFAT through FUSE: " + out;
            return;
        }
        mounted_ = true;
    }
    ~ExfatDisk() {
        if (mounted_) {
            shell("umount '" + mountPoint_ + "' || umount -l '" + mountPoint_ + "'");
        }
        if (!loop_.empty()) {
            shell("losetup -d " + loop_);
        }
    }
    ExfatDisk(const ExfatDisk&) = delete;
    ExfatDisk& operator=(const ExfatDisk&) = delete;
    const std::string& why() const { return why_; }
    std::string operator/(const std::string& relative) const {
        return mountPoint_ + "/" + relative;
    }

  private:
    std::string image_, mountPoint_, loop_, why_;
    bool mounted_ = false;
};

} // namespace

// On a real exFAT disk, owners and bits (also set-ID bits) cannot be kept:
// /COPYALL, /SEC and /COPY:DATO still copy every file's data, without errors.
TEST_F(Backup, CopyAllOntoExfatKeepsTheData) {
    const ExfatDisk disk(dir_);
    if (!disk.why().empty()) {
        GTEST_SKIP() << disk.why();
    }
    chmod(src("top.txt").c_str(), 04755);
    chmod(src("docs/a.txt").c_str(), 0400);
    int n = 0;
    for (const char* option : {"/COPYALL", "/SEC", "/COPY:DATO"}) {
        SCOPED_TRACE(option);
        const std::string target = disk / ("backup" + std::to_string(++n));
        const auto result = runProgram({src(), target, "/E", option, "/R:0", "/W:0"});
        EXPECT_EQ(result.code, 1) << result.output;
        EXPECT_EQ(readFile(target + "/top.txt"), "top");
        EXPECT_EQ(readFile(target + "/docs/inner/c.txt"), "charlie");
        EXPECT_EQ(temporariesIn(target), 0);
    }
}

// The destination is flushed before the exit status, and not with /L; a
// flush that fails is a failed run (bit 8), never reported as done.
TEST_F(Backup, DestinationIsFlushedBeforeTheExitStatus) {
    const FaultGuard guard;
    armFault(Call::syncfs, 0);
    EXPECT_EQ(runInProcess({src(), dst(), "/E", "/L"}).code, 1);
    EXPECT_EQ(callsMade(Call::syncfs), 0);
    EXPECT_EQ(runInProcess({src(), dst(), "/E"}).code, 1);
    EXPECT_EQ(callsMade(Call::syncfs), 1);
    armFault(Call::syncfs, EIO);
    writeFile(src("new.txt"), "new");
    const auto failed = runInProcess({src(), dst(), "/E"});
    EXPECT_EQ(failed.code, 9) << failed.output;
    EXPECT_NE(failed.output.find("Flushing Destination Directory"), std::string::npos)
        << failed.output;
}

// copy_file_range refused by the file system pair from the start falls back
// to another way and copies every byte; one that breaks off part-way (a disk
// error, a full disk) fails the copy, keeps the earlier version and leaves no
// temporary.
TEST_F(Backup, FaultInsideCopyFileRange) {
    const std::string data = pattern((4 << 20) + 123);
    writeFile(src("big.bin"), data);
    const struct {
        int error;
        int after; // successful calls before it fails
        bool copied;
    } cases[] = {
        {EXDEV, 0, true}, {EOPNOTSUPP, 0, true}, {ENOSYS, 0, true},  {EINVAL, 0, true},
        {EIO, 0, false},  {EIO, 1, false},       {ENOSPC, 1, false},
    };
    rc::setFirstCopyMethod(rc::CopyMethod::range);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(std::strerror(c.error)) + " after " + std::to_string(c.after));
        writeFile(dst("big.bin"), "earlier version");
        setMtime(dst("big.bin"), 1000000000);
        const FaultGuard guard;
        armFault(Call::copyRange, c.error, c.after);
        const auto result = runInProcess({src(), dst(), "big.bin", "/R:0", "/W:0"});
        EXPECT_GT(callsMade(Call::copyRange), c.after);
        EXPECT_EQ(result.code, c.copied ? 1 : 8) << result.output;
        EXPECT_EQ(readFile(dst("big.bin")), c.copied ? data : "earlier version");
        EXPECT_EQ(temporariesIn(dst()), 0);
    }
    rc::setFirstCopyMethod(rc::CopyMethod::clone);
}

namespace {

std::string moveFrom, moveTo;
bool moved = false;

// Moves a folder high up in the tree being removed out of it, once the
// removal is deep down and has closed the folders above.
void moveDuringRemoval(std::size_t depth) {
    if (!moved && depth > 80) {
        moved = rename(moveFrom.c_str(), moveTo.c_str()) == 0;
    }
}

} // namespace

// A folder of a deep tree (more levels than the removal keeps open) moved
// elsewhere while the tree is removed: the removal stops where it no longer
// finds the folder it left, and removes nothing in the folder the moved one
// now lies in.
TEST_F(Backup, FolderMovedWhileADeepTreeIsRemoved) {
    makeDeepChain(dst("deep"), 100);
    makeDirs(at("outside/d"));
    writeFile(at("outside/keep.txt"), "outside");
    moveFrom = dst("deep/d/d/d/d/d/d/d/d/d/d");
    moveTo = at("outside/moved");
    moved = false;
    rc::setRemovalHook(moveDuringRemoval);
    const int fd = open(dst().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int error = rc::removeTree(fd, "deep", nullptr);
    close(fd);
    rc::setRemovalHook(nullptr);
    ASSERT_TRUE(moved);
    EXPECT_NE(error, 0);
    EXPECT_TRUE(exists(at("outside/d")));
    EXPECT_EQ(readFile(at("outside/keep.txt")), "outside");
    EXPECT_EQ(snapshot(at("outside")).count("d"), 1u);
    EXPECT_EQ(snapshot(at("outside")).count("keep.txt"), 1u);
}

// With few file handles, whatever fails: a run that says it succeeded made the
// backup whole, and no run ever loses a file of the backup that the source
// still has.
TEST_F(Backup, NoFileHandleLeftNeverLosesTheBackup) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' runtime fails on its own without file handles";
#endif
    for (int i = 0; i < 4; ++i) {
        writeFile(src("docs/inner/deeper/f" + std::to_string(i)), "file " + std::to_string(i));
    }
    ASSERT_EQ(copy({"/MIR"}).code, 1);
    writeFile(src("docs/a.txt"), "alpha, edited");
    for (std::uint64_t handles = 3; handles <= 30; ++handles) {
        SCOPED_TRACE(handles);
        writeFile(dst("docs/inner/extra.txt"), "extra");
        writeFile(dst("old/deeper/x.txt"), "extra folder");
        const auto before = snapshot(dst());
        const auto source = snapshot(src());
        const auto result =
            runProgramLimited({src(), dst(), "/MIR", "/R:0", "/W:0"}, RLIMIT_NOFILE, handles);
        ASSERT_LT(result.code, 128) << result.output;
        const auto after = snapshot(dst());
        for (const auto& [path, kind] : before) {
            const auto in = source.find(path);
            if (in != source.end() && in->second == kind) {
                EXPECT_EQ(after.count(path), 1u) << path << "\n" << result.output;
            }
        }
        if (result.code < 8) {
            EXPECT_EQ(after, source) << result.output;
        }
        // A refusal says why: never an overlap that is not there.
        EXPECT_EQ(result.output.find("lies inside"), std::string::npos) << result.output;
    }
}

// A low stack limit does not reach the walk, which does not recurse:
// a source deeper than the walk goes ends in the error at that depth.
TEST_F(Backup, LowStackLimitDoesNotReachTheWalk) {
    makeDeepChain(src("deep"), 1005);
    const auto result =
        runProgramLimited({src(), dst(), "/E", "/NFL", "/NDL", "/W:0"}, RLIMIT_STACK, 256 << 10);
    EXPECT_EQ(result.code, 9) << result.output.substr(0, 2000);
    EXPECT_NE(result.output.find("levels deep; it is not walked."), std::string::npos);
}

// The age limits count whole seconds: a file of the cut-off second itself is
// kept by both /MAXAGE and /MINAGE (and the access-time pair), one second
// either side is left out.
TEST(AgeLimits, CutOffSecondIsKept) {
    const std::int64_t now = 1700000000;
    const std::int64_t cutoff = now - 7 * 86400;
    const struct {
        const char* option;
        bool access;
        std::int64_t second;
        long nanoseconds;
        rc::Exclusion expected;
    } cases[] = {
        {"/MINAGE:7", false, cutoff, 0, rc::Exclusion::None},
        {"/MINAGE:7", false, cutoff, 999999999, rc::Exclusion::None},
        {"/MINAGE:7", false, cutoff + 1, 0, rc::Exclusion::TooNew},
        {"/MAXAGE:7", false, cutoff, 0, rc::Exclusion::None},
        {"/MAXAGE:7", false, cutoff - 1, 999999999, rc::Exclusion::TooOld},
        {"/MINLAD:7", true, cutoff, 999999999, rc::Exclusion::None},
        {"/MINLAD:7", true, cutoff + 1, 0, rc::Exclusion::TooNew},
        {"/MAXLAD:7", true, cutoff, 0, rc::Exclusion::None},
        {"/MAXLAD:7", true, cutoff - 1, 0, rc::Exclusion::TooOld},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + std::to_string(c.second - cutoff));
        const auto parsed = rc::parse({"/src/", "/dst/", c.option});
        ASSERT_FALSE(parsed.error);
        const rc::Selector selector(parsed.options, now);
        const std::int64_t at = c.second * 1000000000 + c.nanoseconds;
        const std::int64_t other = now * 1000000000; // the other time: within every limit
        rc::FileFacts facts{};
        facts.mtimeNs = c.access ? cutoff * 1000000000 : at;
        facts.atimeNs = c.access ? at : other;
        EXPECT_EQ(selector.file("a.txt", "/src/a.txt", facts), c.expected);
    }
}

// The largest /R: and /W: values are taken as given and shown; one more is an
// invalid parameter rather than a number that wrapped round.
TEST(RetryOptions, LargestValues) {
    const auto largest = rc::parse({"/src/", "/dst/", "/R:1000000000", "/W:1000000000"});
    ASSERT_FALSE(largest.error);
    EXPECT_EQ(largest.options.retries, 1000000000u);
    EXPECT_EQ(largest.options.waitSeconds, 1000000000u);
    for (const char* word :
         {"/R:1000000001", "/W:1000000001", "/R:4294967296", "/W:18446744073709551617"}) {
        SCOPED_TRACE(word);
        const auto parsed = rc::parse({"/src/", "/dst/", word});
        ASSERT_TRUE(parsed.error);
    }
}
