// The percentage that counts up in place on a file's line.
#include "data_copy.hpp"
#include "progress.hpp"
#include "support.hpp"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace rctest;

namespace {

// What a FileProgress prints, driven by "steps" (bytes copied so far).
std::string printed(std::uint64_t size, const std::vector<std::uint64_t>& steps, bool done) {
    // A temporary file stands in for the console, so everything printed can be read back as one
    // string.
    std::FILE* console = std::tmpfile();
    {
        // The inner scope ends the FileProgress and the Output before the file is read, so
        // anything they print on destruction is captured too.
        rc::Output output(console, nullptr, false);
        rc::FileProgress progress(output, "\tline\tname\n", size);
        for (const auto copied : steps) {
            progress.update(copied);
        }
        if (done) {
            progress.done();
        }
    }
    std::fflush(console);
    // After the flush, ftell gives the number of bytes written and the string is sized to it; the
    // resize below trims it to what fread actually returned.
    std::string text(static_cast<std::size_t>(std::ftell(console)), '\0');
    std::rewind(console);
    text.resize(std::fread(text.data(), 1, text.size(), console));
    std::fclose(console);
    return text;
}

} // namespace

TEST(Progress, EachWholePercentOnceOnTheFilesLine) {
    // Many small steps: every percent from 0 to 99 once, then 100 when done.
    std::vector<std::uint64_t> steps;
    // Steps of 7 bytes stop at 99995 and never reach 100000. Each 1000-byte percent gets several
    // updates, yet 99 is the last percent an update can show, and 100 comes only from done().
    for (std::uint64_t copied = 0; copied <= 100000; copied += 7) {
        steps.push_back(copied);
    }
    std::string expected = "\tline\tname";
    for (int percent = 0; percent <= 100; ++percent) {
        expected += rc::percentText(percent);
    }
    EXPECT_EQ(printed(100000, steps, true), expected + "\n");

    // 0% shows although no step was 0, the repeated 250 prints 25% only once, and 990 of 1000
    // stays at 99% rather than rounding up.
    EXPECT_EQ(printed(1000, {250, 250, 990}, true),
              "\tline\tname\r  0%  \r 25%  \r 99%  \r100%  \n");
    // A failed copy ends the line where it stands, before its error lines.
    EXPECT_EQ(printed(1000, {500}, false), "\tline\tname\r  0%  \r 50%  \n");
    // An empty file goes straight from 0% to 100% when done.
    EXPECT_EQ(printed(0, {0}, true), "\tline\tname\r  0%  \r100%  \n");
}

TEST(Progress, CopyReportsItsBytesChunkByChunk) {
    TempDir dir;
    writeFile(dir / "in", pattern(3 << 20));
    const int in = open((dir / "in").c_str(), O_RDONLY | O_CLOEXEC);
    const int out = open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    struct stat st {};
    ASSERT_EQ(fstat(in, &st), 0);
    std::vector<std::uint64_t> seen;
    const rc::CopyProgress progress = [&](std::uint64_t copied) { seen.push_back(copied); };
    // Forcing read/write copying makes the callback fire once per chunk. Clone is set back
    // afterwards so that later tests in this process see it as the first method again.
    rc::setFirstCopyMethod(rc::CopyMethod::readWrite);
    std::uint64_t copied = 0;
    EXPECT_EQ(rc::copyContents(in, out, st, dir / "in", copied, &progress), 0);
    rc::setFirstCopyMethod(rc::CopyMethod::clone);
    close(in);
    close(out);
    // More than two reports, in rising order and ending at the full 3145728 bytes, show that the
    // bytes are reported chunk by chunk.
    ASSERT_GT(seen.size(), 2u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 3u << 20);
}

TEST(Progress, ShownOnTheConsoleUnlessNoProgressOrThreads) {
    const struct {
        std::vector<std::string> options;
        bool shown;
    } cases[] = {{{}, true}, {{"/NP"}, false}, {{"/MT:2"}, false}, {{"/NFL"}, false}};
    for (const auto& c : cases) {
        TempDir dir;
        writeFile(dir / "src/a.txt", "alpha");
        std::vector<std::string> args = {dir / "src", dir / "dst", "/NJH", "/NJS"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto run = runProgram(args);
        // Exit code 1 is expected in every case, so these options change only what is printed.
        EXPECT_EQ(run.code, 1) << run.output;
        EXPECT_EQ(run.output.find("\ta.txt\r  0%  \r100%  \n") != std::string::npos, c.shown)
            << run.output;
        // Beyond the exact line, no percent sign may appear anywhere in the output when progress
        // is not shown.
        EXPECT_EQ(run.output.find('%') != std::string::npos, c.shown) << run.output;
    }
}
