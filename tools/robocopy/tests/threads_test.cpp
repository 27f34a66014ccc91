// The walk and the copies run on several threads; what the program prints
// and what it leaves in the destination are those of a run on one thread.
#include "support.hpp"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace rctest;

namespace {

// A tree with something of every kind in many folders: new, changed and
// unchanged files, extra files and folders, a file where the source has a
// folder, broken links (error lines between file lines), and a big file at
// the start, so that the work after it ends long before it does.
class Threads : public ::testing::Test {
  protected:
    void SetUp() override {
        writeFile(dir_ / "src/f00/big.bin", pattern(24 << 20));
        for (int f = 0; f < 12; ++f) {
            const std::string folder = dir_ / ("src/f" + two(f));
            for (int i = 0; i < 25; ++i) {
                writeFile(folder + "/file" + two(i) + ".txt", pattern(100 + f * 25 + i, f));
            }
            for (int s = 0; s < 3; ++s) {
                for (int i = 0; i < 20; ++i) {
                    writeFile(folder + "/s" + std::to_string(s) + "/g" + two(i) + ".dat",
                              pattern(50 + i, s));
                }
            }
        }
        for (const char* broken : {"src/f03/file10.lnk", "src/f07/s1/g05.lnk"}) {
            ASSERT_EQ(symlink("nowhere", (dir_ / broken).c_str()), 0);
        }
        makeDirs(dir_ / "src/f05/s2/empty");

        // The backup as an earlier run left it, then changed.
        ASSERT_EQ(runProgram({dir_ / "src", dir_ / "base", "/MIR", "/MT:1"}).code, 9);
        for (int f = 0; f < 12; f += 2) {
            std::filesystem::remove(dir_ / ("base/f" + two(f) + "/file03.txt"));
            writeFile(dir_ / ("base/f" + two(f) + "/s1/g07.dat"), "older");
            setMtime(dir_ / ("base/f" + two(f) + "/s1/g07.dat"), 1500000000);
            writeFile(dir_ / ("base/f" + two(f) + "/zz-extra.txt"), "extra");
        }
        writeFile(dir_ / "base/f09/old/inner/x.txt", "an extra folder");
        std::filesystem::remove_all(dir_ / "base/f04/s0");
        writeFile(dir_ / "base/f04/s0", "a file where the source has a folder");
        std::filesystem::remove_all(dir_ / "base/f00");
    }

    static std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

    // The output without what differs between runs: the destination's own
    // name, the time of each error, and the percentages ("\r 42%  ").
    static std::string comparable(const std::string& output, const std::string& name) {
        std::string text;
        for (std::size_t at = 0; at < output.size();) {
            if (output.compare(at, name.size() + 1, name + "/") == 0) {
                text += "DST/";
                at += name.size() + 1;
            } else if (output[at] == '\r' && output.compare(at + 4, 3, "%  ") == 0) {
                at += 7;
            } else if ((at == 0 || output[at - 1] == '\n') &&
                       output.compare(at + 20, 5, "ERROR") == 0 && output[at + 4] == '/') {
                at += 20; // "2026/12/11 11:15:18 "
            } else {
                text += output[at++];
            }
        }
        return text;
    }

    // A run of the program onto a fresh copy of the backup.
    RunResult runOnBackup(const std::string& name, std::vector<std::string> options) {
        const std::string dst = dir_ / name;
        EXPECT_EQ(std::system(("cp -a '" + dir_ / "base" + "' '" + dst + "'").c_str()), 0);
        std::vector<std::string> args = {dir_ / "src", dst, "/MIR", "/V", "/NJH", "/NJS", "/R:0"};
        args.insert(args.end(), options.begin(), options.end());
        RunResult result = runProgram(args);
        result.output = comparable(result.output, name);
        return result;
    }

    TempDir dir_;
};

} // namespace

TEST_F(Threads, OutputAndBackupAreThoseOfOneThread) {
    const RunResult one = runOnBackup("one", {"/NP", "/MT:1"});
    ASSERT_EQ(one.code, 15) << one.output; // copied, extras, mismatch, failed
    const auto expected = snapshot(dir_ / "one", true);
    const struct {
        const char* name;
        std::vector<std::string> options;
    } cases[] = {
        {"cores", {"/NP"}},          // as many threads as the run has cores
        {"many", {"/NP", "/MT:16"}}, // more threads than work at a time
        {"progress", {}},            // with each file's percentage
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = runOnBackup(c.name, c.options);
        EXPECT_EQ(run.code, one.code);
        EXPECT_EQ(run.output, one.output);
        EXPECT_EQ(snapshot(dir_ / c.name, true), expected);
    }
}
