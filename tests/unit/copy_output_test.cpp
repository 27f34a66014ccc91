// The copy program's output as the progress window reads it: file lines, percentages
// counted up in place, folder lines and error lines, in the Linux copy program's layout
// and in Windows ROBOCOPY.exe's, arriving in any pieces.
#include "runtime/copy_output.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Banner that opens the copy program's output. Cases put it in front of their output to show that
// none of its lines, source and destination included, is read as a file or an error.
const std::string header = "\n-------------------------------------------------------------------"
                           "------------\n   ROBOCOPY     ::     Robust File Copy for Linux\n"
                           "   Source : /daten/\n     Dest : /ziel/Montag/\n\n";
// Closing totals table. The reader must report nothing from it: headerAndSummaryOnly, which holds
// only the banner and this table, expects no file, no counts and no errors.
const std::string summary = "               Total    Copied   Skipped  Mismatch    FAILED    "
                            "Extras\n    Dirs :         1         0         1         0         "
                            "0         0\n   Files :         2         2         0         0    "
                            "     0         0\n";

// One piece of output and what the reader must report once it has read all of it, whether fed in
// one piece or byte by byte.
struct OutputCase {
    const char* name;
    std::string output;
    bool finished; // the output ended
    std::string file;
    // -1 while the current file has shown no percentage yet.
    double filePercent;
    std::uint64_t filesDone;
    // Sum of the sizes of the files counted as done.
    std::uint64_t bytesDone;
    // bytesDone plus the current file's percentage of its size, cut to whole bytes: 10.0 m is
    // 10485760 bytes, and 25.5 % of that is 2673868.8, so 2673868.
    std::uint64_t bytesCopied;
    std::string errors;
};

// Lets the test framework name a failing case by its name instead of printing all its fields.
void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.name;
}

class CopyOutput : public ::testing::TestWithParam<OutputCase> {};

// Both tests share this check, so reading in one piece and reading byte by byte must agree on
// every field, the error text included.
void expectRead(const rt::CopyOutputReader& reader, const OutputCase& c) {
    const rt::CopyProgress& p = reader.progress();
    EXPECT_EQ(p.file, c.file);
    EXPECT_DOUBLE_EQ(p.filePercent, c.filePercent);
    EXPECT_EQ(p.filesDone, c.filesDone);
    EXPECT_EQ(p.bytesDone, c.bytesDone);
    EXPECT_EQ(p.bytesCopied(), c.bytesCopied);
    EXPECT_EQ(reader.errorText(), c.errors);
}

TEST_P(CopyOutput, ReadsFilesPercentagesAndErrors) {
    const OutputCase& c = GetParam();
    rt::CopyOutputReader whole;
    whole.feed(c.output);
    // finish() counts the last file as done. In endOfOutputEndsTheLast, b is counted (2 files,
    // 2048 + 5 = 2053 bytes) only because the output ended, while the unfinished case with a
    // single file line counts none.
    if (c.finished) {
        whole.finish();
    }
    expectRead(whole, c);
}

// A pipe hands the output over in pieces that cut lines and CR LF pairs anywhere.
TEST_P(CopyOutput, ReadsTheSameByteByByte) {
    const OutputCase& c = GetParam();
    rt::CopyOutputReader pieces;
    // Each byte goes in as its own one-character view, so CR LF pairs, percentages and sizes are
    // split across calls.
    for (const char byte : c.output) {
        pieces.feed(std::string_view(&byte, 1));
    }
    if (c.finished) {
        pieces.finish();
    }
    expectRead(pieces, c);
}

// Each case gives its name, output and whether it finished, then the file, percent, files done,
// bytes done, bytes copied and errors. Sizes scale by 1024: b.txt's 1.5 k at 50 % adds 768 to
// a.txt's 2048, giving 2816. Expected errors come back with LF line ends and leave out retry
// notes, the usage text and a repeat of the same error, even when a later retry succeeds.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyOutput,
    ::testing::Values(
        OutputCase{"nothingYet", "", false, "", -1, 0, 0, 0, ""},
        OutputCase{"headerAndSummaryOnly", header + summary, true, "", -1, 0, 0, 0, ""},
        OutputCase{"fileBeingCopiedWithoutPercent",
                   header +
                       "\t                   2\t/daten/\n\t    New File  \t\t    2048\ta.txt\n",
                   false, "a.txt", -1, 0, 0, 0, ""},
        OutputCase{"percentCountsUpInPlace",
                   "\t    New File  \t\t  10.0 m\tgross.pst\r  0%\r 10%\r 25.5%", false,
                   "gross.pst", 25.5, 0, 0, 2673868, ""},
        OutputCase{"nextFileEndsTheLast",
                   "\t    New File  \t\t    2048\ta.txt\r100%\n"
                   "\t    Newer     \t\t     1.5 k\tb.txt\r 50%",
                   false, "b.txt", 50, 1, 2048, 2816, ""},
        OutputCase{"endOfOutputEndsTheLast",
                   "\t    New File  \t\t    2048\ta.txt\n100%\n\t    Older     \t\t       5\tb\n" +
                       summary,
                   true, "b", -1, 2, 2053, 2053, ""},
        // The Linux copy program: the file line without its end, each percentage after a
        // CR with two blanks, the line end after the last.
        OutputCase{"percentInPlaceWithBlanks",
                   "\t    New File  \t\t    2048\ta.txt\r  0%  \r100%  \n"
                   "\t    New File  \t\t   10.0 m\tb.pst\r  0%  \r 42%  ",
                   false, "b.pst", 42, 1, 2048, 2048 + 4404019, ""},
        OutputCase{"windowsLineEndsAndPercentOnTheFileLine",
                   "\r\n\t                   2\tC:\\Daten\\\r\n"
                   "\t    New File  \t\t   28.8 m\tTools.zip\r  0%  \r 50%  \r100%  \r\n"
                   "\t    Changed   \t\t  1,5 g\tpost.pst\r  0%  \r",
                   false, "post.pst", 0, 1, 30198988, 30198988, ""},
        OutputCase{"skippedAndExtraLinesAreNoCopies",
                   "\t    same      \t\t    2048\tgleich.txt\n"
                   "\t*EXTRA File   \t\t     100\tweg.txt\n"
                   "\t    New File  \t\t       7\tneu.txt\n",
                   true, "neu.txt", -1, 1, 7, 7, ""},
        OutputCase{"withoutClassOrSize",
                   "\t\t\t       7\tohne-klasse.txt\n\t    New File  \t\t\tohne-groesse.txt\n",
                   true, "ohne-groesse.txt", -1, 2, 7, 7, ""},
        OutputCase{"nameWithTabsAndTimeStamp",
                   "\t    New File  \t\t      12\t2026/12/11 10:00:00 a\tb.txt\n", false,
                   "2026/12/11 10:00:00 a\tb.txt", -1, 0, 0, 0, ""},
        OutputCase{"missingSourceFolder",
                   header + "2026/12/11 11:15:18 ERROR 2 (0x00000002) Accessing Source "
                            "Directory /daten/\nNo such file or directory.\n",
                   true, "", -1, 0, 0, 0,
                   "2026/12/11 11:15:18 ERROR 2 (0x00000002) Accessing Source Directory "
                   "/daten/\nNo such file or directory."},
        OutputCase{"failedFileCountsNotAndRetriesShowOnce",
                   "\t    New File  \t\t     100\tbelegt.xlsx\n"
                   "2024/03/05 18:02:12 ERROR 32 (0x00000020) Copying File C:\\D\\belegt.xlsx\r\n"
                   "The process cannot access the file.\r\nWaiting 1 seconds... Retrying...\r\n"
                   "\t    New File  \t\t     100\tbelegt.xlsx\r\n"
                   "2024/03/05 18:02:13 ERROR 32 (0x00000020) Copying File C:\\D\\belegt.xlsx\r\n"
                   "The process cannot access the file.\r\nERROR: RETRY LIMIT EXCEEDED.\r\n",
                   true, "belegt.xlsx", -1, 0, 0, 0,
                   "2024/03/05 18:02:12 ERROR 32 (0x00000020) Copying File C:\\D\\belegt.xlsx\n"
                   "The process cannot access the file."},
        OutputCase{"retryThatSucceedsCounts",
                   "\t    New File  \t\t     100\tx\nERROR 5 (0x00000005) Copying File x\n"
                   "Permission denied.\n\t    New File  \t\t     100\tx\n100%\n",
                   true, "x", -1, 1, 100, 100,
                   "ERROR 5 (0x00000005) Copying File x\nPermission denied."},
        OutputCase{"usageErrorWithoutTheUsage",
                   header + "ERROR : Invalid Parameter #4 : \"/MRI\"\n\n       Simple Usage :: "
                            "ROBOCOPY source destination /MIR\n",
                   true, "", -1, 0, 0, 0, "ERROR : Invalid Parameter #4 : \"/MRI\""},
        OutputCase{"percentBeforeAnyFileIsIgnored", "100%\n 50%\r", true, "", -1, 0, 0, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Many failing files: the first errors are kept, the rest counted.
TEST(CopyOutputErrors, KeepsTheFirstAndCountsTheRest) {
    rt::CopyOutputReader reader;
    // Twelve errors of two lines each. The expected text keeps f0 to f7 and ends f7's entry with a
    // note of the 4 left out, while progress().errors still counts all 12.
    for (int i = 0; i < 12; ++i) {
        reader.feed("ERROR 5 (0x00000005) Copying File f" + std::to_string(i) + "\nDenied.\n");
    }
    reader.finish();
    const std::string text = reader.errorText();
    // rfind starting at position 0 matches only at the start, so this checks that the error text
    // begins with f0's entry.
    EXPECT_EQ(text.rfind("ERROR 5 (0x00000005) Copying File f0\nDenied.\n", 0), 0u) << text;
    EXPECT_NE(text.find("Copying File f7\nDenied.\n… (4 weitere)"), std::string::npos) << text;
    EXPECT_EQ(reader.progress().errors, 12u);
}

// Output without line ends cannot make the reader's memory grow without bound.
TEST(CopyOutputErrors, EndlessLineIsCut) {
    rt::CopyOutputReader reader;
    // 64 chunks of 65536 bytes make a 4 MiB line. Once its line feed arrives, it must not be read
    // as a file line.
    const std::string chunk(1 << 16, 'x');
    for (int i = 0; i < 64; ++i) {
        reader.feed(chunk);
    }
    reader.feed("\n");
    EXPECT_EQ(reader.progress().file, "");
}

// bytes is -1 where the text is no size.
struct SizeCase {
    const char* text;
    double bytes;
};

TEST(CopySize, ReadsBytesAndScaledSizes) {
    for (const SizeCase& c :
         {SizeCase{"2048", 2048}, SizeCase{"  1023 ", 1023}, SizeCase{"1.5 k", 1536},
          SizeCase{"28.8 m", 28.8 * 1048576}, SizeCase{"1,5 g", 1.5 * 1073741824.0},
          SizeCase{"2 t", 2 * 1099511627776.0}, SizeCase{"", -1}, SizeCase{"m", -1},
          SizeCase{"1.5", -1}, SizeCase{"12x", -1}, SizeCase{"-3", -1}}) {
        // Plain numbers are bytes, with blanks around them allowed. A k, m, g or t scales by 1024
        // to the first to fourth power, with a dot or comma as the decimal mark: "1,5 g" is 1.5 ×
        // 1073741824. Empty text, a unit alone, a fraction without a unit, another letter or a
        // minus sign give -1.
        EXPECT_DOUBLE_EQ(rt::parseCopySize(c.text), c.bytes) << c.text;
    }
}

} // namespace
