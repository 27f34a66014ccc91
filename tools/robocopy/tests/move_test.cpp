// /MOV and /MOVE: a source goes only once its copy is safe, never through a
// link, and a failed copy keeps its source.
#include "moved_source.hpp"
#include "support.hpp"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace rctest;

namespace {

// Opens a folder read-only as a descriptor that is closed on exec; the tests pass these
// descriptors as the folders that rc::removeMovedFile and rc::removeEmptySourceFolder work
// relative to.
int openDir(const std::string& path) {
    return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

// The checks right before a source file is removed, each fault made between
// the copy and the removal. A name given to something else also changes the
// copied file's change time (it lost a link), so it shows as a change too.
TEST(MovedSource, RemovedOnlyWhenStillTheCopiedFile) {
    // Each case names a fault, makes it after both files' status is taken, and gives the result
    // removeMovedFile must return: 0 when the source goes, EBUSY when it must stay.
    const struct {
        const char* what;
        std::function<void(const TempDir&)> meanwhile;
        int error;
    } cases[] = {
        {"nothing changed", [](const TempDir&) {}, 0},
        {"the source grew", [](const TempDir& d) { writeFile(d / "src/f", "content and more"); },
         EBUSY},
        {"another file took its name",
         [](const TempDir& d) {
             // Writing under another name and renaming over src/f puts a different inode at the
             // name, so the name no longer refers to the file held open as `in`.
             writeFile(d / "src/other", "other");
             std::filesystem::rename(d / "src/other", d / "src/f");
         },
         EBUSY},
        {"a link to it took its name",
         [](const TempDir& d) {
             // The file keeps its inode and content under src/kept, while a symlink now holds the
             // name; removing through that name would reach a link, not the copied file.
             std::filesystem::rename(d / "src/f", d / "src/kept");
             std::filesystem::create_symlink("kept", d / "src/f");
         },
         EBUSY},
        {"the copy was cut", [](const TempDir& d) { truncate((d / "dst/f").c_str(), 3); }, EBUSY},
        {"the copy was replaced",
         [](const TempDir& d) {
             // The new copy has the same content, "content", but a new inode, so the check cannot
             // rest on the content alone.
             writeFile(d / "dst/new", "content");
             std::filesystem::rename(d / "dst/new", d / "dst/f");
         },
         EBUSY},
    };
    // Each case builds a fresh TempDir, so no fault carries over into the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeFile(dir / "src/f", "content");
        writeFile(dir / "dst/f", "content");
        // Source and copy get the same size and the same mtime (1600000000 s), so before any fault
        // the copy matches its source.
        setMtime(dir / "src/f", 1600000000);
        setMtime(dir / "dst/f", 1600000000);
        const int source = openDir(dir / "src"), dest = openDir(dir / "dst");
        const int in = open((dir / "src/f").c_str(), O_RDONLY | O_CLOEXEC);
        // read is the status of the open source through its descriptor and written is the status
        // of the copy through its path; both are taken before the fault, as they were right after
        // the copy.
        struct stat read {
        }, written{};
        ASSERT_EQ(fstat(in, &read), 0);
        ASSERT_EQ(stat((dir / "dst/f").c_str(), &written), 0);
        // The fault lands between the recorded status and the removal, where a real change would
        // race the move.
        c.meanwhile(dir);
        EXPECT_EQ(rc::removeMovedFile(source, "f", in, read, dest, "f", written, true), c.error);
        // The source remains exactly when an error is expected.
        EXPECT_EQ(exists(dir / "src/f"), c.error != 0);
        // In the link case, the file moved to src/kept must still hold "content": the removal must
        // not have gone through the link.
        EXPECT_TRUE(c.error == 0 || !exists(dir / "src/kept") ||
                    readFile(dir / "src/kept") == "content");
        close(in);
        close(source);
        close(dest);
    }
}

// Each call returns 0 here, so only whether the folder still exists shows if it was removed.
TEST(MovedSource, FolderRemovedOnlyWhenEmptyAndStillTheSame) {
    TempDir dir;
    makeDirs(dir / "src/empty");
    writeFile(dir / "src/full/x", "x");
    makeDirs(dir / "src/real");
    std::filesystem::create_symlink("real", dir / "src/link");
    const int parent = openDir(dir / "src");
    struct stat st {};
    // stat follows links, so id("real") is the identity that src/link resolves to.
    const auto id = [&](const std::string& name) {
        EXPECT_EQ(stat((dir / ("src/" + name)).c_str(), &st), 0);
        return rc::Identity{st.st_dev, st.st_ino};
    };
    // A folder that still holds a file stays.
    EXPECT_EQ(rc::removeEmptySourceFolder(parent, "full", id("full")), 0);
    EXPECT_TRUE(exists(dir / "src/full/x"));
    // The name resolves to the expected folder, but it is a link, so neither the link nor its
    // target is removed.
    EXPECT_EQ(rc::removeEmptySourceFolder(parent, "link", id("real")), 0);
    EXPECT_TRUE(exists(dir / "src/real"));
    // An empty folder whose identity differs from the one given stays.
    EXPECT_EQ(rc::removeEmptySourceFolder(parent, "empty", id("full")), 0);
    EXPECT_TRUE(exists(dir / "src/empty"));
    EXPECT_EQ(rc::removeEmptySourceFolder(parent, "empty", id("empty")), 0);
    EXPECT_FALSE(exists(dir / "src/empty"));
    close(parent);
}

namespace {

// SetUp builds a source tree with nested files, an excluded *.tmp file and an empty folder, and
// records it in original_ so tests can compare what is left or copied.
class Move : public ::testing::Test {
  protected:
    void SetUp() override {
        writeFile(src("a.txt"), "alpha");
        writeFile(src("sub/b.txt"), "bravo");
        writeFile(src("sub/deep/c.txt"), "charlie");
        writeFile(src("keep/k.tmp"), "kept by /XF");
        makeDirs(src("empty"));
        original_ = snapshot(src(), true);
    }
    std::string src(const std::string& relative = "") const { return dir_ / ("src/" + relative); }
    std::string dst(const std::string& relative = "") const { return dir_ / ("dst/" + relative); }
    // The fixed options come first and the test's options are appended; sizeLimit and asNobody
    // pass straight to runProgram.
    RunResult move(std::vector<std::string> options, std::uint64_t sizeLimit = 0,
                   bool asNobody = false) const {
        // /R:0 and /W:0 set no retries and no wait, so a failing copy fails at once.
        std::vector<std::string> args = {src(), dst(), "/R:0", "/W:0", "/NP"};
        args.insert(args.end(), options.begin(), options.end());
        return runProgram(args, sizeLimit, asNobody);
    }
    TempDir dir_;
    std::map<std::string, std::string> original_;
};

} // namespace

TEST_F(Move, MovFilesMoveFoldersStay) {
    // The copy gets the same content and mtime as the source, with mtimeNs split into seconds and
    // nanoseconds, so a.txt counts as the same file and is not copied.
    writeFile(dst("a.txt"), "alpha");
    setMtime(dst("a.txt"), mtimeNs(src("a.txt")) / 1000000000, mtimeNs(src("a.txt")) % 1000000000);
    const auto result = move({"/E", "/MOV", "/XF", "*.tmp"});
    // Exit code 1 is robocopy's "files copied" bit with no failure bit.
    EXPECT_EQ(result.code, 1) << result.output;
    // The same file was not copied, so it stays; so do the folders and the excluded file.
    EXPECT_EQ(snapshot(src()), (std::map<std::string, std::string>{{"a.txt", "f:alpha"},
                                                                   {"empty", "d"},
                                                                   {"keep", "d"},
                                                                   {"keep/k.tmp", "f:kept by /XF"},
                                                                   {"sub", "d"},
                                                                   {"sub/deep", "d"}}));
    EXPECT_EQ(readFile(dst("sub/deep/c.txt")), "charlie");
}

TEST_F(Move, MoveRemovesEmptiedFoldersButNotTheRoot) {
    // The same move runs with one thread, with four and with /S; each run removes both trees and
    // calls SetUp again to rebuild the source.
    for (const char* threads : {"/MT:1", "/MT:4", "/S"}) {
        SCOPED_TRACE(threads);
        std::filesystem::remove_all(src());
        std::filesystem::remove_all(dst());
        SetUp();
        const auto result = move({"/E", "/MOVE", "/XF", "*.tmp", threads});
        EXPECT_EQ(result.code, 1) << result.output;
        // Only the excluded file and its folder remain; the emptied folders and "empty" are gone,
        // while src itself, the root, still exists.
        EXPECT_EQ(snapshot(src()), (std::map<std::string, std::string>{
                                       {"keep", "d"}, {"keep/k.tmp", "f:kept by /XF"}}));
        // The destination holds the whole tree except the excluded file, keep and empty folders
        // included.
        auto copied = original_;
        copied.erase("keep/k.tmp");
        EXPECT_EQ(snapshot(dst(), true), copied);
    }
}

TEST_F(Move, FailedCopyKeepsItsSource) {
    // Under a size limit of 100000, the test expects the copy of this 200000-byte file to fail.
    writeFile(src("sub/big.bin"), pattern(200000));
    const auto result = move({"/E", "/MOVE"}, 100000);
    // 9 is the failure bit 8 together with the copied bit 1.
    EXPECT_EQ(result.code, 9) << result.output;
    EXPECT_EQ(readFile(src("sub/big.bin")), pattern(200000));
    EXPECT_FALSE(exists(dst("sub/big.bin")));
    // The failure stays with its file: b.txt in the same folder is still moved.
    EXPECT_FALSE(exists(src("sub/b.txt")));
    EXPECT_TRUE(exists(dst("sub/b.txt")));
}

TEST_F(Move, LinksAreNeverRemovedThroughAndMovedOnlyAsLinks) {
    writeFile(dir_ / "outside.txt", "outside");
    // The link points outside the source tree; without /SL it is followed for the copy, so the
    // destination gets the target's content.
    std::filesystem::create_symlink("../outside.txt", src("link.txt"));
    const auto followed = move({"/MOV"});
    EXPECT_EQ(followed.code, 9) << followed.output;
    EXPECT_NE(followed.output.find("Deleting Source File " + src("link.txt")), std::string::npos);
    // The deletion is reported, yet the link remains, the run counts a failure (9) and the target
    // outside is untouched.
    EXPECT_TRUE(std::filesystem::is_symlink(src("link.txt")));
    EXPECT_EQ(readFile(dst("link.txt")), "outside");
    EXPECT_NE(followed.output.find("followed for the copy"), std::string::npos);
    EXPECT_EQ(readFile(dir_ / "outside.txt"), "outside");

    std::filesystem::remove_all(dst());
    // With /SL the link is copied as a link, and then the source link itself can be removed.
    const auto asLink = move({"/MOV", "/SL"});
    EXPECT_EQ(asLink.code, 1) << asLink.output;
    EXPECT_FALSE(std::filesystem::is_symlink(src("link.txt")));
    EXPECT_TRUE(std::filesystem::is_symlink(dst("link.txt")));
}

TEST_F(Move, ListOnlyMovesNothing) {
    // /L only lists: the source is unchanged and the destination is never created.
    EXPECT_EQ(move({"/E", "/MOVE", "/L"}).code, 1);
    EXPECT_EQ(snapshot(src(), true), original_);
    EXPECT_FALSE(exists(dst()));
}

TEST_F(Move, SourceThatMayNotBeChangedIsKept) {
    // The test is skipped when whyNotAsNobody gives a reason.
    if (const std::string why = whyNotAsNobody(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    // The temporary folder is opened to all and dst is given to nobody, so the copies can be
    // written; src/sub at 0555 keeps nobody from removing entries in it.
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::all);
    makeDirs(dst());
    chown(dst().c_str(), nobodyId, nobodyId);
    chmod(src("sub").c_str(), 0555);
    const auto result = move({"/E", "/MOVE", "/XF", "*.tmp"}, 0, true);
    // The mode is restored right after the run, so the tree can be changed again later.
    chmod(src("sub").c_str(), 0755);
    // Only bit 8 is checked: the deletion of sub/b.txt was tried and reported, but it failed and
    // left both the source and its copy.
    EXPECT_EQ(result.code & 8, 8) << result.output;
    EXPECT_NE(result.output.find("Deleting Source File " + src("sub/b.txt")), std::string::npos);
    EXPECT_EQ(readFile(src("sub/b.txt")), "bravo");
    EXPECT_EQ(readFile(dst("sub/b.txt")), "bravo");
}
