// "--help" and "--version" describe the program and end at once: no folder is made, no
// question asked, nothing copied, even with answers waiting on standard input.
#include "tests/e2e/binary_run.hpp"

namespace {

namespace fs = std::filesystem;

// One program run's argument list, with the name the test case is reported under.
struct Arguments {
    const char* name;
    std::vector<std::string> arguments;
};

// Makes a failing case print as its name rather than as a dump of the struct.
void PrintTo(const Arguments& arguments, std::ostream* os) {
    *os << arguments.name;
}

// Plain fixture shared by the parameterised Description cases and the single tests below.
class ProgramArguments : public e2e::BinaryTest {};
class Description : public ProgramArguments, public testing::WithParamInterface<Arguments> {};

TEST_P(Description, IsPrintedAndNothingElseHappens) {
    // The copy program and the answers waiting on standard input would let a backup go through, so
    // no recorded call means the run really stopped early.
    installRecordingCopyProgram(0);
    writeFile("datensicherung.txt", "quelle\r\nziel\r\n*.*\r\n/E\r\n");
    const e2e::RunResult result = runIn("", "j\n\n", {}, GetParam().arguments);

    EXPECT_EQ(result.exitCode, 0) << result.err;
    // rfind with position 0 only matches at the start: the output must open with the version line
    // and then "Laufzeit ".
    EXPECT_EQ(result.out.rfind("datensicherung " DS_VERSION "\nLaufzeit ", 0), 0u) << result.out;
    EXPECT_NE(result.out.find("Auftragsdatei: datensicherung.txt im aktuellen Ordner"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("README.md"), std::string::npos);
    EXPECT_EQ(result.out.back(), '\n');
    EXPECT_FALSE(fs::exists(path("ziel")));
    EXPECT_TRUE(recordedCopyCalls().empty());
    // The question's answer choices would show up here if one had been asked.
    EXPECT_EQ(result.out.find("[J]a"), std::string::npos);
}

// "--help" is honoured wherever it stands, even after "--version" or an unknown argument.
INSTANTIATE_TEST_SUITE_P(Requests, Description,
                         testing::Values(Arguments{"help", {"--help"}},
                                         Arguments{"helpBeforeVersion", {"--version", "--help"}},
                                         Arguments{"helpAfterAnotherArgument", {"-x", "--help"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// "--version" prints the program's own version and nothing else.
TEST_F(ProgramArguments, VersionIsTheProgramsOwn) {
    installRecordingCopyProgram(0);
    writeFile("datensicherung.txt", "quelle\r\nziel\r\n*.*\r\n/E\r\n");
    const e2e::RunResult result = runIn("", "j\n\n", {}, {"--version"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The exact comparison means the version line is the only output.
    EXPECT_EQ(result.out, "datensicherung " DS_VERSION "\n");
    EXPECT_FALSE(fs::exists(path("ziel")));
    EXPECT_TRUE(recordedCopyCalls().empty());
}

// Any other argument is not read: the backup runs as always.
TEST_F(ProgramArguments, OtherArgumentsAreNotRead) {
    installRecordingCopyProgram(0);
    writeFile("datensicherung.txt", "quelle\r\nziel\r\n*.*\r\n/E\r\n");
    // The target exists so the backup can run; exactly one recorded call shows that "-h" and
    // "help" were ignored.
    fs::create_directories(path("ziel"));
    const e2e::RunResult result = runIn("", "j\n\n", {}, {"-h", "help"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(recordedCopyCalls().size(), 1u) << result.out;
}

} // namespace
