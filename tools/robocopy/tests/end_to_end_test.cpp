// The built program run on real temporary trees.
#include "report.hpp"
#include "support.hpp"

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace rctest;

namespace {

// Source file times are offsets from this value: SetUp gives a.txt baseTime + 100, b.doc + 200,
// sub/c.txt + 300 and sub/deep/d.bin + 400. Tests that set a destination time to one of these make
// it equal to, or a known distance from, the source.
constexpr std::int64_t baseTime = 1600000000;

// Each test gets its own TempDir holding a src tree of four files in the folders sub, sub/deep and
// empty; dst starts absent. The test then runs the program against both trees.
class Program : public ::testing::Test {
  protected:
    // The folder empty is there so that /E (which creates it) can be told apart from /S (which
    // does not).
    void SetUp() override {
        writeFile(src("a.txt"), "alpha");
        writeFile(src("b.doc"), "bravo!");
        writeFile(src("sub/c.txt"), "charlie");
        writeFile(src("sub/deep/d.bin"), std::string(5000, 'd'));
        makeDirs(src("empty"));
        // Each file gets a distinct time 100 seconds after the one before it. A second destination
        // run then matches on size and time only if those times were copied exactly.
        std::int64_t t = baseTime;
        for (const char* name : {"a.txt", "b.doc", "sub/c.txt", "sub/deep/d.bin"}) {
            setMtime(src(name), t += 100);
        }
    }

    // With no argument it returns the tree root, which is what the program is given. With an
    // argument it returns a path inside the tree, which is what the checks inspect.
    std::string src(const std::string& relative = "") const {
        return relative.empty() ? dir_ / "src" : dir_ / ("src/" + relative);
    }
    std::string dst(const std::string& relative = "") const {
        return relative.empty() ? dir_ / "dst" : dir_ / ("dst/" + relative);
    }
    // Paths beside src and dst in the same temporary folder, for logs, link targets and other
    // things that must sit outside both trees.
    std::string at(const std::string& relative) const { return dir_ / relative; }

    // Runs source -> destination with the given options and no retry waits.
    RunResult copy(std::vector<std::string> options = {}, std::uint64_t sizeLimit = 0) const {
        // Source and destination come first, so option positions in error messages start at #3.
        std::vector<std::string> args = {src(), dst()};
        args.insert(args.end(), options.begin(), options.end());
        // /W:0 is appended last so that retries never sleep and failure tests stay fast.
        args.push_back("/W:0");
        return runProgram(args, sizeLimit);
    }

    // Files (not folders) of a tree, with content and times.
    static std::map<std::string, std::string> files(const std::string& root) {
        // The second argument asks for content and times. Folder entries carry the value "d" and
        // are dropped, so trees can be compared even when one side lacks empty folders.
        auto all = snapshot(root, true);
        std::erase_if(all, [](const auto& item) { return item.second == "d"; });
        return all;
    }

    TempDir dir_;
};

// Keeps only the relative names such as "sub/c.txt", so checks can state which entries exist
// without caring about content.
std::set<std::string> names(const std::string& root) {
    std::set<std::string> out;
    for (const auto& [name, kind] : snapshot(root)) {
        out.insert(name);
    }
    return out;
}

} // namespace

TEST_F(Program, CopiesTreeAndFindsNothingToDoNextTime) {
    const auto first = copy({"/E"});
    // Exit code 1 means files were copied and nothing else happened. The trees must match in
    // content and times, not just in names.
    EXPECT_EQ(first.code, 1) << first.output;
    EXPECT_EQ(snapshot(src(), true), snapshot(dst(), true));
    // Four folders are counted although src has three subfolders, so the root itself counts as
    // one, as the four "New Dir" lines also show.
    EXPECT_EQ(summaryRow(first.output, "Files :"),
              (std::vector<std::string>{"4", "4", "0", "0", "0", "0"}));
    EXPECT_EQ(summaryRow(first.output, "Dirs :"),
              (std::vector<std::string>{"4", "4", "0", "0", "0", "0"}));
    EXPECT_NE(first.output.find("New File"), std::string::npos);
    EXPECT_EQ(occurrences(first.output, "  New Dir"), 4) << first.output;

    const auto second = copy({"/E"});
    EXPECT_EQ(second.code, 0) << second.output;
    // The four files move from the second column to the third: none are copied, all are skipped.
    // With nothing done the exit code is 0.
    EXPECT_EQ(summaryRow(second.output, "Files :"),
              (std::vector<std::string>{"4", "0", "4", "0", "0", "0"}));
    EXPECT_EQ(second.output.find("New File"), std::string::npos);
    EXPECT_EQ(second.output.find("New Dir"), std::string::npos);
}

TEST_F(Program, DepthOptionsDecideWhichFoldersArrive) {
    const struct {
        std::vector<std::string> options;
        std::set<std::string> expected;
    } cases[] = {
        {{}, {"a.txt", "b.doc"}},
        {{"/S"}, {"a.txt", "b.doc", "sub", "sub/c.txt", "sub/deep", "sub/deep/d.bin"}},
        {{"/E"}, {"a.txt", "b.doc", "empty", "sub", "sub/c.txt", "sub/deep", "sub/deep/d.bin"}},
        {{"/E", "/LEV:2"}, {"a.txt", "b.doc", "empty", "sub", "sub/c.txt"}},
        {{"/S", "/LEV:1"}, {"a.txt", "b.doc"}},
    };
    // dst is removed first, so each case shows what one run from scratch creates.
    for (const auto& c : cases) {
        std::filesystem::remove_all(dst());
        const auto result = copy(c.options);
        // With no options only the two top files arrive and no folder is made. /S leaves out the
        // empty folder. /LEV:2 stops after sub (the root being level 1), and /LEV:1 behaves like
        // no /S at all.
        EXPECT_EQ(result.code, 1) << result.output;
        EXPECT_EQ(names(dst()), c.expected) << (c.options.empty() ? "" : c.options[0]);
    }
}

TEST_F(Program, NewerOlderAndChangedFilesAreCopiedUnlessExcluded) {
    const struct {
        const char* option;
        std::set<std::string> copied;
    } cases[] = {
        {nullptr, {"a.txt", "b.doc", "sub/c.txt"}},
        {"/XN", {"b.doc", "sub/c.txt"}},
        {"/XO", {"a.txt", "sub/c.txt"}},
        {"/XC", {"a.txt", "b.doc"}},
    };
    // Each case starts from a fresh full copy, then makes one file of each kind below and runs
    // once more.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option ? c.option : "defaults");
        std::filesystem::remove_all(dst());
        ASSERT_EQ(copy({"/E"}).code, 1);
        // a.txt: newer in the source; b.doc: the backup is newer; c.txt: same time, other size.
        writeFile(src("a.txt"), "alpha 2");
        // a.txt becomes newer in the source (baseTime + 5000 against + 100), so it is classed
        // Newer. /XN leaves it out.
        setMtime(src("a.txt"), baseTime + 5000);
        // The destination b.doc is now newer than the source (+ 9000 against + 200), so the source
        // is Older. /XO leaves it out.
        setMtime(dst("b.doc"), baseTime + 9000);
        // Same time (+ 300) but 17 bytes against 7, so the file is Changed. /XC leaves it out.
        writeFile(dst("sub/c.txt"), "changed in backup");
        setMtime(dst("sub/c.txt"), baseTime + 300);

        std::vector<std::string> options = {"/E"};
        if (c.option != nullptr) {
            options.push_back(c.option);
        }
        const auto result = copy(options);
        EXPECT_EQ(result.code, 1) << result.output;
        const std::pair<const char*, const char*> expectations[] = {
            {"a.txt", "Newer"}, {"b.doc", "Older"}, {"sub/c.txt", "Changed"}};
        for (const auto& [name, tag] : expectations) {
            const bool copied = c.copied.count(name) != 0;
            // A file counts as copied only if both its content and its time now equal the
            // source's. A skipped file keeps at least one of the differences set up above.
            EXPECT_EQ(readFile(dst(name)) == readFile(src(name)) &&
                          mtimeNs(dst(name)) == mtimeNs(src(name)),
                      copied)
                << name;
            // The class word appears in the output exactly when that file was copied, so an
            // excluded file produces no line at all.
            EXPECT_EQ(result.output.find(tag) != std::string::npos, copied) << tag;
        }
        // Puts a.txt back to its SetUp content and time, so the next case starts from the same
        // source. dst is removed at the top of the loop anyway.
        setMtime(src("a.txt"), baseTime + 100);
        writeFile(src("a.txt"), "alpha");
        setMtime(src("a.txt"), baseTime + 100);
    }
}

TEST_F(Program, SameSizeAndTimeIsSkippedUnlessIncludeSame) {
    ASSERT_EQ(copy({"/E"}).code, 1);
    // Five bytes either way, so the size matches. With the time reset to a.txt's source time, the
    // files differ only in content.
    writeFile(dst("a.txt"), "ALPHA"); // same size
    setMtime(dst("a.txt"), baseTime + 100);
    // Equal size and time means the file is skipped, with exit code 0, even though the bytes
    // differ.
    EXPECT_EQ(copy({"/E"}).code, 0);
    EXPECT_EQ(readFile(dst("a.txt")), "ALPHA");
    // /IS includes same files, so the uppercase content is overwritten.
    const auto result = copy({"/E", "/IS"});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(readFile(dst("a.txt")), "alpha");
}

TEST_F(Program, TwoSecondToleranceWithFatTimes) {
    ASSERT_EQ(copy({}).code, 1);
    // One second later than the source's baseTime + 100.
    setMtime(dst("a.txt"), baseTime + 101);
    // /FFT allows two seconds of difference, so 101 against 100 counts as equal and nothing runs.
    const auto tolerant = copy({"/FFT"});
    EXPECT_EQ(tolerant.code, 0) << tolerant.output;
    // Without /FFT the destination is newer by one second, so the source is reported Older and
    // copied back, giving code 1.
    const auto exact = copy({});
    EXPECT_EQ(exact.code, 1);
    EXPECT_NE(exact.output.find("Older"), std::string::npos);
}

// Three extras: a top-level file, a folder holding a nested file, and a file inside sub, which
// exists in the source.
TEST_F(Program, ExtrasAreReportedKeptOrPurged) {
    const auto addExtras = [this] {
        writeFile(dst("extra.txt"), "x");
        writeFile(dst("olddir/inner/y.txt"), "y");
        writeFile(dst("sub/extra2.txt"), "z");
    };
    // code is the expected exit code (2 means extras were seen), and extraLines counts the "*EXTRA
    // " lines. Three lines for three extras show that olddir is reported once, not once per file
    // inside it.
    const struct {
        std::vector<std::string> options;
        int code;
        bool extrasRemain;
        bool deepExtraRemains;
        int extraLines;
    } cases[] = {
        {{"/E"}, 2, true, true, 3},
        {{"/MIR"}, 2, false, false, 3},
        {{"/E", "/PURGE"}, 2, false, false, 3},
        {{"/PURGE"}, 2, false, true, 2},
        {{"/MIR", "/XX"}, 0, true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options[0] + (c.options.size() > 1 ? " " + c.options[1] : ""));
        std::filesystem::remove_all(dst());
        ASSERT_EQ(copy({"/E"}).code, 1);
        addExtras();
        const auto result = copy(c.options);
        EXPECT_EQ(result.code, c.code) << result.output;
        EXPECT_EQ(exists(dst("extra.txt")), c.extrasRemain);
        EXPECT_EQ(exists(dst("olddir")), c.extrasRemain);
        EXPECT_EQ(exists(dst("sub/extra2.txt")), c.deepExtraRemains);
        EXPECT_EQ(occurrences(result.output, "*EXTRA "), c.extraLines) << result.output;
    }
    // After a /MIR over the extras, the two trees are equal down to content and times.
    std::filesystem::remove_all(dst());
    ASSERT_EQ(copy({"/E"}).code, 1);
    addExtras();
    ASSERT_EQ(copy({"/MIR"}).code, 2);
    EXPECT_EQ(snapshot(src(), true), snapshot(dst(), true));
}

TEST_F(Program, LonelyFilesSkippedWithExcludeLonely) {
    // No /E here, so sub and empty are never created in dst and stay present only in the source.
    ASSERT_EQ(copy({}).code, 1);
    writeFile(src("fresh.txt"), "new");
    writeFile(src("a.txt"), "alpha changed");
    // /XL skips entries present only in the source: the new fresh.txt and the folder sub. The
    // changed a.txt exists on both sides and is still copied.
    const auto result = copy({"/XL", "/E"});
    EXPECT_EQ(result.code, 1) << result.output;
    EXPECT_FALSE(exists(dst("fresh.txt")));
    EXPECT_FALSE(exists(dst("sub")));
    EXPECT_EQ(readFile(dst("a.txt")), "alpha changed");
}

TEST_F(Program, MismatchReportedAndResolvedOnlyByPurge) {
    // The destination holds a folder where the source has a file (a.txt), and a file where the
    // source has a folder (sub).
    writeFile(dst("a.txt/inside"), "a folder where the source has a file");
    writeFile(dst("sub"), "a file where the source has a folder");
    const auto plain = copy({"/E"});
    // Bit 4 marks a mismatch and bit 8 a failure. A mismatch alone is not a failure, and both
    // entries are left as they were.
    EXPECT_EQ(plain.code & 4, 4) << plain.output;
    EXPECT_EQ(plain.code & 8, 0) << plain.output;
    EXPECT_EQ(occurrences(plain.output, "*MISMATCH"), 2);
    EXPECT_TRUE(exists(dst("a.txt/inside")));
    EXPECT_EQ(readFile(dst("sub")), "a file where the source has a folder");

    const auto mirror = copy({"/MIR"});
    // 5 = 4 (mismatch) + 1 (copied). /MIR removes both wrong kinds and copies the source entries
    // in their place, so the trees end equal.
    EXPECT_EQ(mirror.code, 5) << mirror.output;
    EXPECT_EQ(snapshot(src(), true), snapshot(dst(), true));
}

TEST_F(Program, ExclusionsLeaveFilesOutAndProtectThemFromPurge) {
    writeFile(src("cache/blob"), "b");
    writeFile(src("sub/cache/blob"), "b");
    writeFile(src("sub/x.tmp"), "t");
    // *.TMP matches x.tmp regardless of case, and b.doc matches by name. Cache matches the folders
    // cache and sub/cache, and the full path leaves out only sub/deep.
    const auto result = copy({"/MIR", "/XF", "*.TMP", "b.doc", "/XD", "Cache", src("sub/deep")});
    EXPECT_EQ(result.code, 1) << result.output;
    // Only a.txt, empty, sub and sub/c.txt survive the exclusions.
    EXPECT_EQ(names(dst()), (std::set<std::string>{"a.txt", "empty", "sub", "sub/c.txt"}));

    // What the exclusions name stays in the destination on the next mirror.
    writeFile(dst("b.doc"), "kept");
    writeFile(dst("cache/old"), "kept");
    writeFile(dst("sub/deep/old"), "kept");
    writeFile(dst("gone.txt"), "removed");
    const auto again = copy({"/MIR", "/XF", "*.TMP", "b.doc", "/XD", "Cache", src("sub/deep")});
    // Code 2: gone.txt is an extra and is purged, nothing is copied. The names covered by /XF and
    // /XD are neither copied nor purged.
    EXPECT_EQ(again.code, 2) << again.output;
    EXPECT_TRUE(exists(dst("b.doc")));
    EXPECT_TRUE(exists(dst("cache/old")));
    EXPECT_TRUE(exists(dst("sub/deep/old")));
    EXPECT_FALSE(exists(dst("gone.txt")));
}

TEST_F(Program, AFullPathInXfLeavesOutThatFileAlone) {
    writeFile(src("sub/a.txt"), "the same name in another folder");
    // The full path matches only the top-level a.txt. A file with the same name in sub is still
    // copied.
    const auto result = copy({"/E", "/XF", src("a.txt")});
    EXPECT_EQ(result.code, 1) << result.output;
    EXPECT_FALSE(exists(dst("a.txt")));
    EXPECT_TRUE(exists(dst("sub/a.txt")));
}

TEST_F(Program, IncludePatternsIgnoreLetterCase) {
    // The uppercase pattern still matches a.txt and sub/c.txt. b.doc and d.bin do not match.
    const auto result = copy({"*.TXT", "/S"});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(names(dst()), (std::set<std::string>{"a.txt", "sub", "sub/c.txt"}));
    // Two "New Dir" lines: the destination root and sub. /S creates no sub/deep because no file
    // there matches.
    EXPECT_EQ(occurrences(result.output, "  New Dir"), 2) << result.output;
}

TEST_F(Program, AgeAndSizeLimits) {
    // Ages are measured from the wall clock, so these two files are placed relative to now, not to
    // baseTime.
    const std::int64_t now = std::time(nullptr);
    // old.txt is 40 days old and 10 bytes; recent.txt is one hour old and 2 bytes.
    writeFile(src("old.txt"), "0123456789");
    setMtime(src("old.txt"), now - 40 * 86400);
    writeFile(src("recent.txt"), "01");
    setMtime(src("recent.txt"), now - 3600);
    // Only the four top-level files remain, which keeps the expected sets short.
    std::filesystem::remove_all(src("sub"));
    std::filesystem::remove_all(src("empty"));
    // a.txt (5 bytes) and b.doc (6 bytes) date from 2020.
    const struct {
        // Size bounds are inclusive: /MAX:5 keeps the 5-byte a.txt and /MIN:6 keeps the 6-byte
        // b.doc. The large value 20200101 lets every file through as /MAXAGE and none as /MINAGE.
        std::vector<std::string> options;
        std::set<std::string> expected;
    } cases[] = {
        {{"/MAXAGE:60"}, {"old.txt", "recent.txt"}},
        {{"/MAXAGE:7"}, {"recent.txt"}},
        {{"/MINAGE:7"}, {"a.txt", "b.doc", "old.txt"}},
        {{"/MINAGE:7", "/MAXAGE:60"}, {"old.txt"}},
        {{"/MAX:5"}, {"a.txt", "recent.txt"}},
        {{"/MIN:6"}, {"b.doc", "old.txt"}},
        {{"/MIN:3", "/MAX:6"}, {"a.txt", "b.doc"}},
        {{"/MAXAGE:20200101"}, {"a.txt", "b.doc", "old.txt", "recent.txt"}},
        {{"/MINAGE:20200101"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options[0]);
        std::filesystem::remove_all(dst());
        const auto result = copy(c.options);
        // A run that copies nothing exits 0, as in the /MINAGE:20200101 case.
        EXPECT_EQ(result.code, c.expected.empty() ? 0 : 1) << result.output;
        EXPECT_EQ(names(dst()), c.expected);
    }
}

TEST_F(Program, ListOnlyChangesNothing) {
    // /L lists four New File lines and fills the summary as if copying, yet dst is not even
    // created.
    const auto fresh = copy({"/E", "/L"});
    EXPECT_EQ(fresh.code, 1) << fresh.output;
    EXPECT_FALSE(exists(dst()));
    EXPECT_EQ(occurrences(fresh.output, "New File"), 4);
    EXPECT_EQ(summaryRow(fresh.output, "Files :"),
              (std::vector<std::string>{"4", "4", "0", "0", "0", "0"}));

    // The steps below set up one of each event in a real dst: an extra, a changed a.txt, and two
    // mismatches (b.doc becomes a folder, sub becomes a file).
    ASSERT_EQ(copy({"/E"}).code, 1);
    writeFile(dst("extra.txt"), "x");
    writeFile(src("a.txt"), "alpha, edited");
    std::filesystem::remove(dst("b.doc"));
    writeFile(dst("b.doc/x"), "mismatch");
    std::filesystem::remove_all(dst("sub"));
    writeFile(dst("sub"), "a file where the source has a folder");
    const auto before = snapshot(dst(), true);
    const auto listed = copy({"/MIR", "/L"});
    // 7 = 1 (would copy) + 2 (extras) + 4 (mismatches), while the destination snapshot stays
    // identical.
    EXPECT_EQ(listed.code, 7) << listed.output;
    EXPECT_EQ(snapshot(dst(), true), before);
}

TEST_F(Program, FatalErrorsExitSixteenAndTouchNothing) {
    writeFile(at("plainfile"), "not a folder");
    // Parameter numbers count every argument from 1, source and destination included. A relative
    // path containing a slash is rejected as a parameter. /? also ends with code 16 and prints the
    // usage text.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{src(), dst(), "/FOO"}, "ERROR : Invalid Parameter #3 : \"/FOO\""},
        {{src(), dst(), "/E", "/R:x"}, "ERROR : Invalid Parameter #4 : \"/R:x\""},
        {{src(), dst(), "sub/a.txt"}, "ERROR : Invalid Parameter #3 : \"sub/a.txt\""},
        {{src(), dst(), "/MOV:x"}, "ERROR : Invalid Parameter #3 : \"/MOV:x\""},
        {{src(), dst(), "/E", "/JOB:x"}, "ERROR : Invalid Parameter #4 : \"/JOB:x\""},
        {{src()}, "ERROR : No Destination Directory Specified."},
        {{at("missing"), dst()},
         "ERROR 2 (0x00000002) Accessing Source Directory " + at("missing") + "/"},
        {{at("plainfile"), dst()}, "Accessing Source Directory"},
        {{src(), src("sub/backup"), "/E"},
         "Destination Directory lies inside the Source Directory"},
        {{src(), src(), "/E"}, "Destination Directory lies inside the Source Directory"},
        {{src("sub"), src(), "/MIR"}, "Source Directory lies inside the Destination Directory"},
        {{src(), "D:\\Sicherung"}, "Accessing Destination Directory D:/Sicherung"},
        {{src(), "d:Sicherung"}, "Accessing Destination Directory d:Sicherung"},
        {{src(), "/" + dst()}, "Accessing Destination Directory /" + dst()},
        {{"\\" + src(), dst()}, "A network path names no folder"},
        {{src(), dst(), "/LOG:" + at("no/such/folder/x.log")}, "Opening Log File"},
        {{"/?"}, "Usage ::"},
    };
    // runProgram is called directly, so no /W:0 is added. Each case must exit 16, print its
    // message and leave the whole temporary folder, not just dst, unchanged.
    for (const auto& c : cases) {
        const auto before = snapshot(dir_.path());
        const auto result = runProgram(c.args);
        EXPECT_EQ(result.code, 16) << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
        EXPECT_EQ(snapshot(dir_.path()), before) << c.message;
    }
}

TEST_F(Program, LogThatIsAFifoOrALinkIsRefusedAtOnce) {
    writeFile(at("elsewhere.txt"), "not the log");
    // Opening a FIFO for writing blocks until a reader appears, so a program that tried it would
    // hang here rather than fail.
    ASSERT_EQ(mkfifo(at("fifo.log").c_str(), 0600), 0);
    ASSERT_EQ(symlink(at("elsewhere.txt").c_str(), at("link.log").c_str()), 0);
    for (const char* name : {"fifo.log", "link.log"}) {
        const auto result = runProgram({src(), dst(), "/E", "/LOG:" + at(name)});
        EXPECT_EQ(result.code, 16) << name << "\n" << result.output;
        EXPECT_NE(result.output.find("Opening Log File"), std::string::npos) << result.output;
        // dst is never created, which shows the log is checked before any copying starts.
        EXPECT_FALSE(std::filesystem::exists(dst())) << name;
    }
    // The link's target is not written through.
    EXPECT_EQ(readFile(at("elsewhere.txt")), "not the log");
}

TEST_F(Program, DestinationInsideSourceAllowedWhenExcluded) {
    // Without /XD backup this would be refused as a destination inside the source.
    const auto result = runProgram({src(), src("backup"), "/E", "/XD", "backup", "/W:0"});
    EXPECT_EQ(result.code, 1) << result.output;
    EXPECT_TRUE(exists(src("backup/sub/c.txt")));
    // No backup/backup shows the copy did not descend into its own output.
    EXPECT_FALSE(exists(src("backup/backup")));
}

TEST_F(Program, AbsolutePathsInEitherSlashStyle) {
    std::string windowsStyle = src();
    std::replace(windowsStyle.begin(), windowsStyle.end(), '/', '\\');
    std::string target = dst() + "\\";
    std::replace(target.begin(), target.end(), '/', '\\');
    // Backslashes, a trailing separator and lowercase options are all accepted.
    const auto result = runProgram({windowsStyle, target, "/s", "/w:0"});
    EXPECT_EQ(result.code, 1) << result.output;
    // The header prints both paths with forward slashes and exactly one trailing slash.
    EXPECT_NE(result.output.find("   Source : " + src() + "/\n"), std::string::npos);
    EXPECT_NE(result.output.find("     Dest : " + dst() + "/\n"), std::string::npos);
    // Only files are compared, because /S does not create the empty folder.
    EXPECT_EQ(files(src()), files(dst()));

    // A single-component word is read as an option.
    const auto top = runProgram({"/tmp", dst()});
    // /tmp has a single component, so it is read as an option and rejected as parameter #1.
    EXPECT_EQ(top.code, 16);
    EXPECT_NE(top.output.find("Invalid Parameter #1 : \"/tmp\""), std::string::npos);
}

TEST_F(Program, PurgeNeverReachesThroughLinks) {
    writeFile(at("outside/keep.txt"), "precious");
    writeFile(at("outside2/keep.txt"), "precious too");
    makeDirs(dst());
    // linkdir is an extra that points outside dst.
    ASSERT_EQ(symlink(at("outside").c_str(), dst("linkdir").c_str()), 0);
    // sub is a link in dst where the source has a real folder, so the mirror must replace it.
    ASSERT_EQ(symlink(at("outside2").c_str(), dst("sub").c_str()), 0);
    const auto result = copy({"/MIR"});
    // Purging links is not counted as a failure.
    EXPECT_EQ(result.code & 8, 0) << result.output;
    EXPECT_EQ(readFile(at("outside/keep.txt")), "precious");
    // outside2 still holds only keep.txt, so nothing was copied through the sub link. The link was
    // replaced by a real folder in dst.
    EXPECT_EQ(names(at("outside2")), (std::set<std::string>{"keep.txt"}));
    EXPECT_FALSE(exists(dst("linkdir")));
    EXPECT_EQ(snapshot(src(), true), snapshot(dst(), true));
}

TEST_F(Program, SourceLinkLoopIsNotFollowed) {
    // up points to the folder above sub, which is src itself, and top points to src by absolute
    // path. Following either would recurse forever.
    ASSERT_EQ(symlink("..", src("sub/up").c_str()), 0);
    ASSERT_EQ(symlink(src().c_str(), src("sub/deep/top").c_str()), 0);
    const auto result = copy({"/E"});
    // 9 = 8 (failures: the two loops) + 1 (copied). Each loop gets its own "Symbolic link loop"
    // line, and everything else is still copied.
    EXPECT_EQ(result.code, 9) << result.output;
    EXPECT_EQ(occurrences(result.output, "Symbolic link loop"), 2);
    EXPECT_FALSE(exists(dst("sub/up")));
    EXPECT_TRUE(exists(dst("sub/deep/d.bin")));
}

TEST_F(Program, LinksFollowedSkippedOrCopiedAsLinks) {
    ASSERT_EQ(symlink("a.txt", src("alias.txt").c_str()), 0);
    ASSERT_EQ(symlink("sub", src("subalias").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", src("broken").c_str()), 0);

    // By default links are followed: alias.txt arrives as a regular file with a.txt's content, and
    // subalias as a folder. The broken link cannot be read, which gives code 9.
    const auto followed = copy({"/E"});
    EXPECT_EQ(followed.code, 9) << followed.output; // the broken link fails
    EXPECT_EQ(snapshot(dst())["alias.txt"], "f:alpha");
    EXPECT_EQ(snapshot(dst())["subalias/c.txt"], "f:charlie");

    std::filesystem::remove_all(dst());
    // /XJ skips every link, the broken one included, so the run is clean with code 1.
    const auto skipped = copy({"/E", "/XJ"});
    EXPECT_EQ(skipped.code, 1) << skipped.output;
    EXPECT_FALSE(exists(dst("alias.txt")));
    EXPECT_FALSE(exists(dst("subalias")));

    std::filesystem::remove_all(dst());
    // /SL recreates each link with its stored target, dangling or not, so nothing fails.
    const auto asLinks = copy({"/E", "/SL"});
    EXPECT_EQ(asLinks.code, 1) << asLinks.output;
    EXPECT_EQ(snapshot(dst())["alias.txt"], "l:a.txt");
    EXPECT_EQ(snapshot(dst())["subalias"], "l:sub");
    EXPECT_EQ(snapshot(dst())["broken"], "l:nowhere");
}

TEST_F(Program, InterruptedCopyLeavesNoPartialFile) {
    // 300 KiB, so the file cannot fit under the 64 KiB write limit below.
    writeFile(src("huge.bin"), std::string(300 * 1024, 'h'));
    // An older version of d.bin already in dst. A failed replacement must leave it intact.
    writeFile(dst("sub/deep/d.bin"), "old version");
    setMtime(dst("sub/deep/d.bin"), baseTime);
    writeFile(src("sub/deep/d.bin"), std::string(200 * 1024, 'n'));
    // Writes beyond 64 KiB fail, as on a full disk.
    const auto result = copy({"/E", "/R:2"}, 64 * 1024);
    // With /R:2 each of the two oversize files is tried three times: 2 × 3 = 6 errors, 2 × 2 = 4
    // waits and 2 retry-limit lines. The small files still copy, so the code is 9 = 8 + 1.
    EXPECT_EQ(result.code, 9) << result.output;
    EXPECT_FALSE(exists(dst("huge.bin")));
    EXPECT_EQ(readFile(dst("sub/deep/d.bin")), "old version");
    EXPECT_EQ(readFile(dst("a.txt")), "alpha");
    EXPECT_EQ(occurrences(result.output, "ERROR 223 (0x000000DF) Copying File"), 6);
    EXPECT_EQ(occurrences(result.output, "Waiting 0 seconds... Retrying..."), 4);
    EXPECT_EQ(occurrences(result.output, "ERROR: RETRY LIMIT EXCEEDED."), 2);
    // The fifth column counts failed files: huge.bin and d.bin.
    EXPECT_EQ(summaryRow(result.output, "Files :")[4], "2");
    // No name containing ".~copy." is left in dst after the failed attempts.
    for (const auto& [name, kind] : snapshot(dst())) {
        EXPECT_EQ(name.find(".~copy."), std::string::npos) << name;
    }
}

TEST_F(Program, ParallelCopyGivesTheSameTree) {
    // 300 files spread over seven folders d0 to d6, sizes i × 37 bytes (0 up to 11063) and letters
    // cycling through the alphabet, so any mix-up between threads changes the snapshot.
    for (int i = 0; i < 300; ++i) {
        writeFile(src("many/d" + std::to_string(i % 7) + "/f" + std::to_string(i)),
                  std::string(static_cast<std::size_t>(i * 37), static_cast<char>('a' + i % 26)));
    }
    const auto result = copy({"/E", "/MT:4"});
    EXPECT_EQ(result.code, 1) << result.output;
    EXPECT_EQ(snapshot(src(), true), snapshot(dst(), true));
    // 300 new files plus the 4 from SetUp gives 304 copied.
    EXPECT_EQ(summaryRow(result.output, "Files :")[1], "304");
    // /MT without a number is accepted, and a second run finds nothing to do.
    EXPECT_EQ(copy({"/E", "/MT"}).code, 0);
}

TEST_F(Program, LoggingOptions) {
    const std::string log = at("run.log");
    // With /LOG the console shows only the log file line. Header and summary go to the file.
    const auto quiet = copy({"/LOG:" + log});
    EXPECT_EQ(quiet.code, 1);
    EXPECT_EQ(quiet.output, "\n Log File : " + log + "\n");
    const std::string first = readFile(log);
    EXPECT_NE(first.find("   Source : "), std::string::npos);
    EXPECT_NE(first.find("   Files :"), std::string::npos);

    // /LOG+ appends, which leaves two "Started" lines in the file, and /TEE also echoes to the
    // console. The code is 0 because dst is already up to date.
    const auto appended = copy({"/LOG+:" + log, "/TEE"});
    EXPECT_EQ(appended.code, 0);
    EXPECT_NE(appended.output.find("   Source : "), std::string::npos);
    EXPECT_EQ(occurrences(readFile(log), "  Started : "), 2);

    // /LOG without + overwrites, and /NJH /NJS drop the header and the summary.
    const auto overwritten = copy({"/LOG:" + log, "/NJH", "/NJS"});
    EXPECT_EQ(overwritten.code, 0);
    EXPECT_EQ(readFile(log).find("Started"), std::string::npos);
    EXPECT_EQ(readFile(log).find("Files :"), std::string::npos);

    std::filesystem::remove_all(dst());
    // With no file list, folder list, header or summary, the console output is empty.
    const auto bare = copy({"/E", "/NFL", "/NDL", "/NJH", "/NJS"});
    EXPECT_EQ(bare.code, 1);
    EXPECT_EQ(bare.output, "");

    std::filesystem::remove_all(dst());
    // /NS /NC /NP drop the size, the class word and the percentage, so a file line is just a tab
    // and its name.
    const auto plain = copy({"/NS", "/NC", "/NP", "/NJH", "/NJS"});
    EXPECT_EQ(plain.output.find("New File"), std::string::npos);
    EXPECT_EQ(plain.output.find("100%"), std::string::npos);
    EXPECT_NE(plain.output.find("\ta.txt\n"), std::string::npos);
}

TEST_F(Program, CopyFlagsForFilesAndFolders) {
    chmod(src("a.txt").c_str(), 0600);
    chmod(src("sub").c_str(), 0750);
    const timespec dirTime[2] = {{baseTime, 0}, {baseTime, 0}};
    utimensat(AT_FDCWD, src("sub").c_str(), dirTime, 0);

    ASSERT_EQ(copy({"/E", "/DCOPY:DAT"}).code, 1);
    EXPECT_EQ(modeOf(dst("a.txt")), 0600u);
    EXPECT_EQ(modeOf(dst("sub")), 0750u);
    EXPECT_EQ(mtimeNs(dst("sub")), baseTime * 1000000000LL);

    std::filesystem::remove_all(dst());
    // umask has no read-only form, so the mask is read by setting it and restored at once.
    const mode_t mask = umask(022);
    umask(mask);
    ASSERT_EQ(copy({"/E", "/COPY:DT", "/DCOPY:D"}).code, 1);
    // /COPY:DT leaves out attributes, so a.txt gets the default creation mode, 0666 minus the
    // mask. Times are still copied.
    EXPECT_EQ(modeOf(dst("a.txt")), 0666u & ~mask);
    EXPECT_EQ(mtimeNs(dst("a.txt")), mtimeNs(src("a.txt")));
    // /DCOPY:D alone does not give the folder the source's time.
    EXPECT_NE(mtimeNs(dst("sub")), baseTime * 1000000000LL);

    std::filesystem::remove_all(dst());
    // /COPYALL brings everything the snapshot compares.
    ASSERT_EQ(copy({"/E", "/COPYALL"}).code, 1);
    EXPECT_EQ(snapshot(src(), true), snapshot(dst(), true));
}

TEST_F(Program, VerboseListingGivesTheReasonForSkippedFiles) {
    ASSERT_EQ(copy({}).code, 1);
    writeFile(src("big.txt"), std::string(3000, 'b'));
    // b.doc in dst becomes newer than the source, so /XO skips it.
    setMtime(dst("b.doc"), baseTime + 9000);
    // Each skip has its own cause: a.* matches a.txt, big.txt exceeds 2000 bytes and b.doc is
    // older.
    const auto result = copy({"/V", "/XF", "a.*", "/MAX:2000", "/XO", "/NJH", "/NJS"});
    EXPECT_EQ(result.code, 0) << result.output;
    // The folder line is printed even when nothing in the folder is copied, and /V places each
    // skip line after it.
    const std::string folderLine = "\t                   1\t" + src() + "/\n";
    const std::size_t folder = result.output.find(folderLine);
    ASSERT_NE(folder, std::string::npos) << result.output;
    for (const char* line :
         {"\t         named\t\t       5\ta.txt\n", "\t         large\t\t    3000\tbig.txt\n",
          "\t         older\t\t       6\tb.doc\n"}) {
        const std::size_t at = result.output.find(line);
        EXPECT_NE(at, std::string::npos) << line << result.output;
        EXPECT_GT(at, folder) << line;
    }
    // Without /V the skipped files are not listed and only the folder line remains.
    const auto quiet = copy({"/XF", "a.*", "/MAX:2000", "/XO", "/NJH", "/NJS"});
    EXPECT_EQ(quiet.output, folderLine);
}

// A destination whose last folder is a link is refused before anything is
// written, so a link planted there cannot send the copy (or /MIR) elsewhere;
// links higher up in the path are followed as given.
TEST_F(Program, DestinationWhoseLastFolderIsALinkIsRefused) {
    makeDirs(at("real-target"));
    writeFile(at("real-target/extra.txt"), "x");
    // dst itself becomes a link to real-target, which holds an extra that /MIR would otherwise
    // purge.
    ASSERT_EQ(symlink(at("real-target").c_str(), dst().c_str()), 0);
    const auto before = snapshot(at("real-target"), true);
    for (const char* option : {"/MIR", "/E"}) {
        const auto refused = copy({option});
        EXPECT_EQ(refused.code, 16) << refused.output;
        EXPECT_NE(refused.output.find("The destination folder is a symbolic link"),
                  std::string::npos)
            << refused.output;
        // real-target is unchanged after each refusal, so extra.txt was not purged.
        EXPECT_EQ(snapshot(at("real-target"), true), before);
    }
    // Here the link is a parent of the destination rather than its last folder, so it is followed
    // and the tree lands in real-target/backup.
    const auto below = runProgram({src(), dst() + "/backup", "/MIR"});
    EXPECT_EQ(below.code, 1) << below.output;
    EXPECT_EQ(snapshot(src(), true), snapshot(at("real-target/backup"), true));
}

TEST_F(Program, ExtraFilesOutsideThePatternsOnlyReportedWithX) {
    // Only a.txt matches at the top level without /S, so it is all that arrives.
    ASSERT_EQ(copy({"*.txt"}).code, 1);
    writeFile(dst("notes.doc"), "not covered by *.txt");
    writeFile(dst("old.txt"), "covered");
    // old.txt matches *.txt and is purged. notes.doc lies outside the pattern, so it is neither
    // reported nor deleted.
    const auto plain = copy({"*.txt", "/PURGE"});
    EXPECT_EQ(plain.code, 2) << plain.output;
    EXPECT_EQ(plain.output.find("notes.doc"), std::string::npos);
    EXPECT_FALSE(exists(dst("old.txt")));
    // /X reports notes.doc as an extra, yet it is still kept.
    const auto all = copy({"*.txt", "/PURGE", "/X"});
    EXPECT_EQ(all.code, 2) << all.output;
    EXPECT_NE(all.output.find("*EXTRA File"), std::string::npos);
    EXPECT_NE(all.output.find("notes.doc"), std::string::npos);
    EXPECT_TRUE(exists(dst("notes.doc")));
}

TEST_F(Program, TweakedFilesCopiedOnlyWithIT) {
    ASSERT_EQ(copy({}).code, 1);
    chmod(src("a.txt").c_str(), 0600);
    // Only the mode changed, so size and time match and the file is skipped. The mode stays the
    // old one.
    EXPECT_EQ(copy({}).code, 0);
    EXPECT_NE(modeOf(dst("a.txt")), 0600u);
    // /IT counts the file as Tweaked and copies it, mode included.
    const auto tweaked = copy({"/IT"});
    EXPECT_EQ(tweaked.code, 1) << tweaked.output;
    EXPECT_NE(tweaked.output.find("Tweaked"), std::string::npos);
    EXPECT_EQ(modeOf(dst("a.txt")), 0600u);
}

TEST_F(Program, SpecialFilesAreLeftAlone) {
    // A FIFO in the source is skipped without error, so the run still exits 1.
    ASSERT_EQ(mkfifo(src("sub/pipe").c_str(), 0644), 0);
    const auto result = copy({"/E"});
    EXPECT_EQ(result.code, 1) << result.output;
    EXPECT_FALSE(exists(dst("sub/pipe")));
    EXPECT_TRUE(exists(dst("sub/c.txt")));
}

TEST_F(Program, FullPathsTimestampsAndRawBytes) {
    writeFile(src("k.bin"), std::string(4096, 'k'));
    // /BYTES prints raw sizes such as 4096, /FP prints full source paths, and /TS prints the
    // file's time before the path.
    const auto result = copy({"/FP", "/TS", "/BYTES", "/NJH", "/NJS", "/NP"});
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.output.find("\t    4096 "), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("\t" + src("k.bin") + "\n"), std::string::npos) << result.output;
    // a.txt's time from SetUp, baseTime + 100.
    EXPECT_NE(result.output.find(rc::formatStamp(baseTime + 100) + "\t" + src("a.txt")),
              std::string::npos)
        << result.output;
}

TEST_F(Program, FolderBitsAndTimesOnFoldersThatAlreadyExist) {
    const timespec sourceTime[2] = {{baseTime, 0}, {baseTime, 0}};
    // In every case sub already exists in dst with mode 0755. Here it gets the source mode 0750
    // and the source time baseTime, or baseTime when sameTime is set, else baseTime + 777.
    const struct {
        const char* dcopy;
        bool newFile;     // a file arrives in the folder during the run
        bool timeArrives; // the folder gets the source's time
        bool modeArrives; // and its permission bits
        bool sameTime;    // the folder had the source's time before the run
    } cases[] = {
        {"/DCOPY:DAT", false, true, true, false}, {"/DCOPY:DAT", true, true, true, false},
        {"/DCOPY:DAT", true, true, true, true},   {"/DCOPY:DA", false, false, true, false},
        {"/DCOPY:DT", false, true, false, false}, {"/DCOPY:D", true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dcopy) + (c.newFile ? " with a new file" : ""));
        std::filesystem::remove_all(dst());
        ASSERT_EQ(copy({"/E"}).code, 1);
        if (c.newFile) {
            writeFile(src("sub/new.txt"), "new");
        }
        chmod(src("sub").c_str(), 0750);
        chmod(dst("sub").c_str(), 0755);
        utimensat(AT_FDCWD, src("sub").c_str(), sourceTime, 0);
        // In the sameTime case only the mode differs, and the time must still be the source's
        // after the run.
        setMtime(dst("sub"), c.sameTime ? baseTime : baseTime + 777);
        const auto result = copy({"/E", c.dcopy});
        // A folder update alone copies no file, so the code is 0. Only the new file raises it to
        // 1.
        EXPECT_EQ(result.code, c.newFile ? 1 : 0) << result.output;
        // In the cases with a new file the folder time is still the source's, so it is set after
        // the file is written into the folder.
        EXPECT_EQ(mtimeNs(dst("sub")) == baseTime * 1000000000LL, c.timeArrives);
        // Without a new file, and with no time to copy, the folder keeps baseTime + 777 untouched.
        if (!c.timeArrives && !c.newFile && !c.sameTime) {
            EXPECT_EQ(mtimeNs(dst("sub")), (baseTime + 777) * 1000000000LL);
        }
        EXPECT_EQ(modeOf(dst("sub")), c.modeArrives ? 0750u : 0755u);
        // Removing a path that does not exist is not an error for std::filesystem::remove, so
        // cases without new.txt pass through.
        std::filesystem::remove(src("sub/new.txt"));
    }
}

TEST_F(Program, NoCopyWithPurgeOnlyDeletes) {
    ASSERT_EQ(copy({"/E"}).code, 1);
    writeFile(dst("sub/extra.txt"), "extra");
    writeFile(src("fresh.txt"), "new");
    writeFile(src("a.txt"), "alpha, edited");
    // /NOCOPY with /MIR only deletes: the extra in sub is purged, while the new and the edited
    // source files are left uncopied.
    const auto result = copy({"/MIR", "/NOCOPY"});
    // Exit code 2 reports only the extra.
    EXPECT_EQ(result.code, 2) << result.output;
    EXPECT_FALSE(exists(dst("sub/extra.txt")));
    EXPECT_FALSE(exists(dst("fresh.txt")));
    EXPECT_EQ(readFile(dst("a.txt")), "alpha");
}
