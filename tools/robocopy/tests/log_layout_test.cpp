// The log's layout, line for line, as robocopy lays it out: a table of option
// sets, each run on the same small tree, compared with the log we expect.
// Dates, times, speeds and the temporary folder's path are masked.
#include "support.hpp"

#include <gtest/gtest.h>
#include <regex>

using namespace rctest;

namespace {

// Sizes chosen around the unit threshold: plain bytes below 1 MiB, "m" above.
void makeTree(const TempDir& dir) {
    // Every source file except a.txt is new to the target. old.txt and olddir exist only in the
    // target and are reported as extras. src/empty is an empty folder that is still created and
    // counted.
    writeFile(dir / "src/a.txt", "alpha");
    // 1536 KiB is 1572864 bytes, which lines show as "1.5 m"; mid.bin's 511479 bytes stay below 1
    // MiB and print as plain digits.
    writeFile(dir / "src/big.bin", pattern(1536 * 1024));
    writeFile(dir / "src/mid.bin", pattern(511479, 1));
    writeFile(dir / "src/skip.tmp", "tmp");
    writeFile(dir / "src/sub/c.txt", "charlie");
    makeDirs(dir / "src/empty");
    writeFile(dir / "dst/a.txt", "alpha");
    writeFile(dir / "dst/old.txt", "old");
    writeFile(dir / "dst/olddir/x.txt", "x");
    // The loop adds 60 before each use, so src/a.txt gets 1600000060 and each later name one
    // minute more.
    std::int64_t t = 1600000000;
    for (const char* name : {"src/a.txt", "src/big.bin", "src/mid.bin", "src/skip.tmp",
                             "src/sub/c.txt", "dst/old.txt", "dst/olddir/x.txt"}) {
        setMtime(dir / name, t += 60);
    }
    // dst/a.txt gets the same time as src/a.txt and holds the same five bytes. It is therefore the
    // one unchanged file: skipped, counted under Skipped, and listed only with /V, where it
    // appears as "same".
    setMtime(dir / "dst/a.txt", 1600000060);
}

std::string masked(std::string log, const std::string& root) {
    // The root is replaced before the patterns run, so digits in the temporary path can't be
    // matched as a date or a speed. Each search restarts at the front, which ends once no copy of
    // the root is left.
    for (std::size_t at; (at = log.find(root)) != std::string::npos;) {
        log.replace(at, root.size(), "<root>");
    }
    // Stamps, start and end dates, speed figures and the whole Times row change from run to run;
    // everything else in the log must match byte for byte.
    const std::pair<const char*, const char*> masks[] = {
        {R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d)", "<stamp>"},
        {R"((  Started|   Ended) : [^\n]*)", "$1 : <date>"},
        {R"(   Speed : +[0-9.]+ )", "   Speed : <speed> "},
        {R"(   Times :[^\n]*)", "   Times : <times>"},
    };
    for (const auto& [pattern, replacement] : masks) {
        log = std::regex_replace(log, std::regex(pattern), replacement);
    }
    return log;
}

// "what" labels the case in the failure trace, and "options" follow the source, target and /LOG
// arguments. In the last case the 1 MiB limit makes big.bin fail. With /R:1 it is tried twice and
// logged as ERROR 223 each time, and its 1.50 m goes under FAILED. Without /S only the root folder
// is counted, and the 511479 + 3 bytes copied show as 499.5 k.
struct LayoutCase {
    const char* what;
    std::vector<std::string> options;
    std::uint64_t sizeLimit; // makes the copy of a bigger file fail
    const char* expected;
};

// With /E the totals are three folders (the root, empty and sub) and five files of 2084358 bytes,
// which shows as 1.99 m. The defaults case copies four files, 2084353 bytes in all. The mirror
// case leaves skip.tmp out with /XF, so it copies three files of 2084350 bytes and skips 8 bytes
// (a.txt plus skip.tmp). It lists skip.tmp as "named". With progress on, each new file line ends
// with carriage-return-separated percentages, which /NP removes.
const LayoutCase layoutCases[] = {
    {"defaults with progress",
     {"/E"},
     0,
     "\n"
     "-------------------------------------------------------------------------------\n"
     "   ROBOCOPY     ::     Robust File Copy for Linux\n"
     "-------------------------------------------------------------------------------\n"
     "\n"
     "  Started : <date>\n"
     "   Source : <root>/src/\n"
     "     Dest : <root>/dst/\n"
     "\n"
     "    Files : *.*\n"
     "\n"
     "  Options : *.* /S /E /DCOPY:DA /COPY:DAT /R:1 /W:1\n"
     "\n"
     "------------------------------------------------------------------------------\n"
     "\n"
     "\t                   4\t<root>/src/\n"
     "\t  *EXTRA File \t\t       3\told.txt\n"
     "\t*EXTRA Dir        -1\t<root>/dst/olddir/\n"
     "\t    New File  \t\t   1.5 m\tbig.bin\r  0%  \r100%  \n"
     "\t    New File  \t\t  511479\tmid.bin\r  0%  \r100%  \n"
     "\t    New File  \t\t       3\tskip.tmp\r  0%  \r100%  \n"
     "\t  New Dir          0\t<root>/src/empty/\n"
     "\t  New Dir          1\t<root>/src/sub/\n"
     "\t    New File  \t\t       7\tc.txt\r  0%  \r100%  \n"
     "\n"
     "------------------------------------------------------------------------------\n"
     "\n"
     "               Total    Copied   Skipped  Mismatch    FAILED    Extras\n"
     "    Dirs :         3         2         1         0         0         1\n"
     "   Files :         5         4         1         0         0         1\n"
     "   Bytes :    1.99 m    1.99 m         5         0         0         3\n"
     "   Times : <times>\n"
     "\n"
     "\n"
     "   Speed : <speed> Bytes/sec.\n"
     "   Speed : <speed> MegaBytes/min.\n"
     "   Ended : <date>\n"
     "\n"},
    {"mirror, verbose, time stamps, bytes, exclusions",
     {"/MIR", "/NP", "/V", "/TS", "/BYTES", "/XF", "*.tmp", "x.bak", "/XD", "cache", "tmp"},
     0,
     "\n"
     "-------------------------------------------------------------------------------\n"
     "   ROBOCOPY     ::     Robust File Copy for Linux\n"
     "-------------------------------------------------------------------------------\n"
     "\n"
     "  Started : <date>\n"
     "   Source : <root>/src/\n"
     "     Dest : <root>/dst/\n"
     "\n"
     "    Files : *.*\n"
     "\n"
     "Exc Files : *.tmp\n"
     "\t    : x.bak\n"
     "\n"
     " Exc Dirs : cache\n"
     "\t    : tmp\n"
     "\n"
     "  Options : *.* /V /TS /BYTES /NP /S /E /DCOPY:DA /COPY:DAT /PURGE /MIR /R:1 /W:1\n"
     "\n"
     "------------------------------------------------------------------------------\n"
     "\n"
     "\t                   3\t<root>/src/\n"
     "\t         named\t\t       3 <stamp>\tskip.tmp\n"
     "\t  *EXTRA File \t\t       3 <stamp>\told.txt\n"
     "\t*EXTRA Dir        -1\t<root>/dst/olddir/\n"
     "\t          same\t\t       5 <stamp>\ta.txt\n"
     "\t    New File  \t\t 1572864 <stamp>\tbig.bin\n"
     "\t    New File  \t\t  511479 <stamp>\tmid.bin\n"
     "\t  New Dir          0\t<root>/src/empty/\n"
     "\t  New Dir          1\t<root>/src/sub/\n"
     "\t    New File  \t\t       7 <stamp>\tc.txt\n"
     "\n"
     "------------------------------------------------------------------------------\n"
     "\n"
     "               Total    Copied   Skipped  Mismatch    FAILED    Extras\n"
     "    Dirs :         3         2         1         0         0         1\n"
     "   Files :         5         3         2         0         0         1\n"
     "   Bytes :   2084358   2084350         8         0         0         3\n"
     "   Times : <times>\n"
     "\n"
     "\n"
     "   Speed : <speed> Bytes/sec.\n"
     "   Speed : <speed> MegaBytes/min.\n"
     "   Ended : <date>\n"
     "\n"},
    {"no folder lines: full paths; no sizes, no classes",
     {"/E", "/NP", "/NDL", "/NS", "/NC"},
     0,
     "\n"
     "-------------------------------------------------------------------------------\n"
     "   ROBOCOPY     ::     Robust File Copy for Linux\n"
     "-------------------------------------------------------------------------------\n"
     "\n"
     "  Started : <date>\n"
     "   Source : <root>/src/\n"
     "     Dest : <root>/dst/\n"
     "\n"
     "    Files : *.*\n"
     "\n"
     "  Options : *.* /NS /NC /NDL /NP /S /E /DCOPY:DA /COPY:DAT /R:1 /W:1\n"
     "\n"
     "------------------------------------------------------------------------------\n"
     "\n"
     "\t\t\t\t<root>/dst/old.txt\n"
     "\t\t\t\t<root>/src/big.bin\n"
     "\t\t\t\t<root>/src/mid.bin\n"
     "\t\t\t\t<root>/src/skip.tmp\n"
     "\t\t\t\t<root>/src/sub/c.txt\n"
     "\n"
     "------------------------------------------------------------------------------\n"
     "\n"
     "               Total    Copied   Skipped  Mismatch    FAILED    Extras\n"
     "    Dirs :         3         2         1         0         0         1\n"
     "   Files :         5         4         1         0         0         1\n"
     "   Bytes :    1.99 m    1.99 m         5         0         0         3\n"
     "   Times : <times>\n"
     "\n"
     "\n"
     "   Speed : <speed> Bytes/sec.\n"
     "   Speed : <speed> MegaBytes/min.\n"
     "   Ended : <date>\n"
     "\n"},
    {"list only, full paths, no header",
     {"/E", "/L", "/NP", "/FP", "/NJH"},
     0,
     "\t                   4\t<root>/src/\n"
     "\t  *EXTRA File \t\t       3\t<root>/dst/old.txt\n"
     "\t*EXTRA Dir        -1\t<root>/dst/olddir/\n"
     "\t    New File  \t\t   1.5 m\t<root>/src/big.bin\n"
     "\t    New File  \t\t  511479\t<root>/src/mid.bin\n"
     "\t    New File  \t\t       3\t<root>/src/skip.tmp\n"
     "\t  New Dir          0\t<root>/src/empty/\n"
     "\t  New Dir          1\t<root>/src/sub/\n"
     "\t    New File  \t\t       7\t<root>/src/sub/c.txt\n"
     "\n"
     "------------------------------------------------------------------------------\n"
     "\n"
     "               Total    Copied   Skipped  Mismatch    FAILED    Extras\n"
     "    Dirs :         3         2         1         0         0         1\n"
     "   Files :         5         4         1         0         0         1\n"
     "   Bytes :    1.99 m    1.99 m         5         0         0         3\n"
     "   Times : <times>\n"
     "   Ended : <date>\n"
     "\n"},
    {"nothing copied",
     {"/E", "/NP", "/XL", "/NFL"},
     0,
     "\n"
     "-------------------------------------------------------------------------------\n"
     "   ROBOCOPY     ::     Robust File Copy for Linux\n"
     "-------------------------------------------------------------------------------\n"
     "\n"
     "  Started : <date>\n"
     "   Source : <root>/src/\n"
     "     Dest : <root>/dst/\n"
     "\n"
     "    Files : *.*\n"
     "\n"
     "  Options : *.* /NFL /NP /S /E /DCOPY:DA /COPY:DAT /XL /R:1 /W:1\n"
     "\n"
     "------------------------------------------------------------------------------\n"
     "\n"
     "\t                   4\t<root>/src/\n"
     "\t*EXTRA Dir        -1\t<root>/dst/olddir/\n"
     "\n"
     "------------------------------------------------------------------------------\n"
     "\n"
     "               Total    Copied   Skipped  Mismatch    FAILED    Extras\n"
     "    Dirs :         3         0         3         0         0         1\n"
     "   Files :         4         0         4         0         0         1\n"
     "   Bytes :    1.99 m         0    1.99 m         0         0         3\n"
     "   Times : <times>\n"
     "   Ended : <date>\n"
     "\n"},
    {"a copy that fails",
     {"/NP", "/R:1", "/W:0", "/NJH"},
     1024 * 1024,
     "\t                   4\t<root>/src/\n"
     "\t  *EXTRA File \t\t       3\told.txt\n"
     "\t*EXTRA Dir        -1\t<root>/dst/olddir/\n"
     "\t    New File  \t\t   1.5 m\tbig.bin\n"
     "<stamp> ERROR 223 (0x000000DF) Copying File <root>/src/big.bin\n"
     "File too large.\n"
     "Waiting 0 seconds... Retrying...\n"
     "<stamp> ERROR 223 (0x000000DF) Copying File <root>/src/big.bin\n"
     "File too large.\n"
     "\n"
     "ERROR: RETRY LIMIT EXCEEDED.\n"
     "\n"
     "\t    New File  \t\t  511479\tmid.bin\n"
     "\t    New File  \t\t       3\tskip.tmp\n"
     "\n"
     "------------------------------------------------------------------------------\n"
     "\n"
     "               Total    Copied   Skipped  Mismatch    FAILED    Extras\n"
     "    Dirs :         1         0         1         0         0         1\n"
     "   Files :         4         2         1         0         1         1\n"
     "   Bytes :    1.99 m   499.5 k         5         0    1.50 m         3\n"
     "   Times : <times>\n"
     "\n"
     "\n"
     "   Speed : <speed> Bytes/sec.\n"
     "   Speed : <speed> MegaBytes/min.\n"
     "   Ended : <date>\n"
     "\n"},
};

} // namespace

// Each case builds its own TempDir and tree, so the copies of one case never reach the next.
TEST(LogLayout, LinesAsRobocopyLaysThemOut) {
    for (const auto& c : layoutCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        makeTree(dir);
        // Source, target and /LOG come first and the case's options follow. With /LOG, the console
        // output is expected to hold only the line naming the log file.
        std::vector<std::string> args = {dir / "src", dir / "dst", "/LOG:" + (dir / "run.log")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // Cases that should copy everything pass a size limit of 0. Only the failing case gives a
        // limit, smaller than big.bin.
        const RunResult run = runProgram(args, c.sizeLimit);
        EXPECT_EQ(run.output, "\n Log File : " + (dir / "run.log") + "\n");
        // The expected texts are written with "<root>", so the log is masked against this case's
        // temporary folder before the comparison.
        EXPECT_EQ(masked(readFile(dir / "run.log"), dir.path()), c.expected);
    }
}
