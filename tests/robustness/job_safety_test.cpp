// Hostile and unlucky job files and files in the program's way, through the built program
// with the real copy program: no job line ever takes another line's role, nothing is made
// outside the folders a job names, no special file blocks the program, the error log never
// writes through a link, and a cancelled first run of a month leaves the month to the next run.
#include "tests/robustness/process.hpp"
#include "tests/support/silent_display.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A job without any line end: it raises the argument error, and "2" at the error dialog
// ends the program with the error log.
const std::string jobRaisingAnError = "quelle ziel *.* /E";
const std::string endWithLog = "2\n";

class JobSafety : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("ds-safety-" + std::to_string(getpid()) + "-" +
                                            std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        fs::copy_file(DS_BINARY, dir_ / "datensicherung");
        fs::copy_file(ROBOCOPY_EXE, dir_ / "ROBOCOPY.exe");
        robust::writeFile(dir_ / "quelle" / "a.txt", "Inhalt");
        robust::writeFile(dir_ / "que\tlle" / "a.txt", "Inhalt");
        // The target roots the jobs name: only the month and weekday folders are made.
        for (const char* root : {"ziel", "ziel2", "ziel\t", "zi\tel"}) {
            fs::create_directories(dir_ / root);
        }
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& dir() const { return dir_; }

    // Runs the program in dir() with a bounded wait: a run that hangs ends as -2.
    robust::Finished backup(const std::string& input) const {
        return backup(robust::Launch{dir_ / "datensicherung", {}, dir_, input});
    }
    robust::Finished backup(const robust::Launch& launch) const {
        return robust::runProgram(launch, std::chrono::seconds(30));
    }
    robust::Finished backup(const std::string& jobs, const std::string& input) const {
        robust::writeFile(dir_ / "datensicherung.txt", jobs);
        return backup(input);
    }

  private:
    fs::path dir_;
};

struct HostileJob {
    const char* name;
    std::string jobs;
    std::string input;                // answers: "j" at a confirmation, Enter at a message
    std::string shown;                // a text the run shows
    std::vector<std::string> changed; // the only entries allowed to change (and their trees)
    std::string copied;               // a file the copy must have made, if any
    std::string notShown{};           // a text the run must not show, if any
};

void PrintTo(const HostileJob& c, std::ostream* os) {
    *os << c.name;
}

class HostileJobFile : public JobSafety, public ::testing::WithParamInterface<HostileJob> {};

bool inside(const std::string& path, const std::vector<std::string>& roots) {
    for (const auto& root : roots) {
        if (path == root || path.rfind(root + "/", 0) == 0) {
            return true;
        }
    }
    return false;
}

TEST_P(HostileJobFile, ChangesOnlyWhatTheJobNames) {
    const auto& c = GetParam();
    // Earlier backups in a target root a cut line could name.
    robust::writeFile(dir() / "bk" / "202001" / "alt.txt", "alt");
    robust::writeFile(dir() / "bk" / "Montag" / "alt.txt", "alt");
    const std::string topMonth = "/" + robust::todaysMonthFolder();
    const bool topMonthBefore = fs::exists(topMonth);
    robust::writeFile(dir() / "datensicherung.txt", c.jobs);
    const auto before = robust::snapshot(dir());

    const auto result = backup(c.input);

    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(result.out.find(c.shown), std::string::npos) << result.out;
    if (!c.notShown.empty()) {
        EXPECT_EQ(result.out.find(c.notShown), std::string::npos) << result.out;
    }
    const auto after = robust::snapshot(dir());
    std::set<std::string> keys;
    for (const auto* side : {&before, &after}) {
        for (const auto& entry : *side) {
            keys.insert(entry.first);
        }
    }
    for (const auto& key : keys) {
        const auto b = before.find(key);
        const auto a = after.find(key);
        const bool same = b != before.end() && a != after.end() && b->second == a->second;
        EXPECT_TRUE(same || inside(key, c.changed)) << "changed: " << key;
    }
    if (!c.copied.empty()) {
        EXPECT_EQ(robust::readFile(dir() / c.copied), "Inhalt") << c.copied;
    }
    EXPECT_EQ(fs::exists(topMonth), topMonthBefore) << "a folder at the top of the file system";
}

const std::string month = robust::todaysMonthFolder();
const std::string good = "quelle\r\nziel2\r\n*.*\r\n/E\r\n";
const std::string notStarted = " nicht gestartet: ";

// The text as UTF-16 with its byte-order mark, as Notepad saves "Unicode" (ASCII only).
std::string utf16(const std::string& text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : text) {
        bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    return bytes;
}

// Notes after the closing header that run past byte 3000.
std::string notesPastTheLimit() {
    std::string notes;
    for (int i = 0; notes.size() < 3500; ++i) {
        notes += "; Notiz " + std::to_string(i) + ": Band am Freitag wechseln\r\n";
    }
    return notes;
}

std::string cutTargetRoot() {
    std::string root = "ziel";
    while (root.size() < 3100) {
        root += "\\abcdefghi";
    }
    return "quelle\r\n" + root + "\r\n*.*\r\n/E\r\n";
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, HostileJobFile,
    ::testing::Values(
        HostileJob{"BlanksAndTabsAfterTheHeader",
                   "[1] \t\r\nquelle\r\nziel\r\n*.*\r\n/E\r\n[2]\t \r\n" + good + "[3]\r\n",
                   "j\n\nj\n\n",
                   "erledigt.",
                   {"ziel", "ziel2"},
                   "ziel2/" + month + "/a.txt"},
        HostileJob{"TextAfterTheHeader",
                   "[1]\talt\r\nquelle\r\nziel\r\n*.*\r\n/E\r\n[2]\r\n" + good + "[3]\r\n",
                   "\nj\n\n",
                   "quelle\\*.*" + notStarted + "weiterer Text in der Kopfzeile",
                   {"ziel2"},
                   "ziel2/" + month + "/a.txt"},
        HostileJob{"EmptyLineAfterTheHeader",
                   "[1]\r\n\r\nquelle\r\nziel\r\n*.*\r\n/E\r\n[2]\r\n" + good + "[3]\r\n",
                   "\nj\n\n",
                   notStarted + "erste Zeile des Auftrags ist leer",
                   {"ziel2"},
                   "ziel2/" + month + "/a.txt"},
        HostileJob{"EmptyFirstLineOfASingleJob",
                   "\r\nquelle\r\nziel\r\n*.*\r\n/E\r\n",
                   "\n",
                   "erste Zeile des Auftrags ist leer",
                   {},
                   ""},
        HostileJob{"TrailingTabInTheTargetRoot",
                   "quelle\r\nziel\t\r\n*.*\r\n/E\r\n",
                   "j\n\n",
                   "erledigt.",
                   {"ziel\t"},
                   "ziel\t/" + month + "/a.txt"},
        HostileJob{"TabInsideTheTargetRoot",
                   "quelle\r\nzi\tel\r\n*.*\r\n/E\r\n",
                   "j\n\n",
                   "erledigt.",
                   {"zi\tel"},
                   "zi\tel/" + month + "/a.txt"},
        HostileJob{"TabInsideTheSource",
                   "que\tlle\r\nziel\r\n*.*\r\n/E\r\n",
                   "j\n\n",
                   "erledigt.",
                   {"ziel"},
                   "ziel/" + month + "/a.txt"},
        HostileJob{"NulInTheTargetRoot",
                   "quelle\r\nbk\0junk\r\n*.*\r\n/MIR\r\n"s,
                   "\n",
                   notStarted + "Steuerzeichen im Auftrag",
                   {},
                   ""},
        HostileJob{"NulInASectionsSource",
                   "[1]\r\nquelle\0x\r\nbk\r\n*.*\r\n/MIR\r\n[2]\r\n"s + good + "[3]\r\n",
                   "\nj\n\n",
                   "quelle?x\\*.*" + notStarted + "Steuerzeichen",
                   {"ziel2"},
                   "ziel2/" + month + "/a.txt"},
        HostileJob{"EscapeInTheSelection",
                   "quelle\r\nziel\r\n\x1b[2J*.*\r\n/E\r\n",
                   "\n",
                   "Steuerzeichen im Auftrag",
                   {},
                   ""},
        HostileJob{"SingleJobCutInsideItsTargetRoot",
                   cutTargetRoot(),
                   "\n",
                   "Auftrag nach 3000 Bytes abgeschnitten",
                   {},
                   ""},
        HostileJob{"DriveLetterTargetRoot",
                   "quelle\r\nC:\\Sicherung\r\n*.*\r\n/E\r\n",
                   "j\n\n",
                   "Zielordner C:\\Sicherung nicht gefunden",
                   {},
                   ""},
        HostileJob{"DriveRelativeTargetRoot",
                   "quelle\r\nd:Sicherung\r\n*.*\r\n/E\r\n",
                   "j\n\n",
                   "Zielordner d:Sicherung nicht gefunden",
                   {},
                   ""},
        // A quote would end a quoted word: the rest of the line would become the copy's
        // target and options ("bk" mirrored).
        HostileJob{"QuoteInTheSource",
                   "[1]\r\nquelle bk /MIR /XF \"\r\nziel\r\n*.*\r\n/E\r\n[2]\r\n" + good +
                       "[3]\r\n",
                   "\nj\n\n",
                   notStarted + "Anführungszeichen",
                   {"ziel2"},
                   "ziel2/" + month + "/a.txt"},
        HostileJob{"QuoteInTheTargetRoot",
                   "quelle\r\nziel\" / \"x\r\n*.*\r\n/E\r\n",
                   "\n",
                   notStarted + "Anführungszeichen",
                   {},
                   ""},
        HostileJob{"FileStartingWithTheSecondHeader",
                   "[2]\r\nquelle\r\nbk\r\n*.*\r\n/MIR\r\n[3]\r\n",
                   "\n",
                   "keine Kopfzeile [1] am Anfang",
                   {},
                   ""},
        HostileJob{"NextHeaderInsideAFolder",
                   "[1]\r\nquelle\r\nz1[2]x\r\n*.*\r\n/E\r\n[2]\r\n" + good + "[3]\r\n",
                   "\nj\n\n",
                   "(Abschnitt [1])" + notStarted + "Kopfzeile [2] mitten in einer Zeile",
                   {"ziel2"},
                   "ziel2/" + month + "/a.txt"},
        HostileJob{"GapInTheNumbers",
                   "[1]\r\nquelle\r\nziel\r\n*.*\r\n/E\r\n[3]\r\n" + good + "[4]\r\n",
                   "\n\n",
                   "(Abschnitt [3])" + notStarted + "Abschnittsnummer außer der Reihe",
                   {},
                   ""},
        HostileJob{"DoubledNumber",
                   "[1]\r\n" + good +
                       "[2]\r\nquelle\r\nziel\r\n*.*\r\n/E\r\n[2]\r\nquelle\r\nbk\r\n*.*\r\n/"
                       "MIR\r\n[3]\r\n",
                   "j\n\n\n\n",
                   "(Abschnitt [2])" + notStarted + "auf den Abschnitt folgt die Kopfzeile [2]",
                   {"ziel2"},
                   "ziel2/" + month + "/a.txt"},
        HostileJob{"ClosingHeaderMissing",
                   "[1]\r\n" + good + "[2]\r\nquelle\r\nziel\r\n*.*\r\n/E\r\n",
                   "j\n\n\n",
                   "(Abschnitt [2])" + notStarted + "keine Kopfzeile [3]",
                   {"ziel2"},
                   "ziel2/" + month + "/a.txt"},
        HostileJob{"NotesAfterTheClosingHeaderPastTheLimit",
                   "[1]\r\n" + good + "[2]\r\n" + notesPastTheLimit(),
                   "j\n\n",
                   "erledigt.",
                   {"ziel2"},
                   "ziel2/" + month + "/a.txt",
                   notStarted},
        // "Büro" in code page 850, as a German console's echo writes it.
        HostileJob{"CodePage850File",
                   "quelle\r\nB\x81ro\r\n*.*\r\n/E\r\n",
                   "\n",
                   notStarted + "unlesbare Zeichen im Auftrag, die Auftragsdatei ist nicht in "
                                "der erwarteten Kodierung gespeichert",
                   {},
                   ""},
        HostileJob{"C1ControlInUtf8",
                   "quelle\r\nB\xC2\x81ro\r\n*.*\r\n/E\r\n",
                   "\n",
                   "erwarteten Kodierung",
                   {},
                   ""},
        HostileJob{"Utf16LittleEndian",
                   utf16("[1]\r\nquelle\r\nziel\r\n*.*\r\n/E\r\n[2]\r\n", false),
                   "j\n\n",
                   "erledigt.",
                   {"ziel"},
                   "ziel/" + month + "/a.txt"},
        HostileJob{"Utf16BigEndian",
                   utf16("quelle\r\nziel\r\n*.*\r\n/E\r\n", true),
                   "j\n\n",
                   "erledigt.",
                   {"ziel"},
                   "ziel/" + month + "/a.txt"},
        HostileJob{"DriveLetterTargetRootNeverAsked",
                   "quelle\r\nC:\\Sicherung\r\n*.*\r\n/E\r\n",
                   "n\n\n",
                   "Zielordner C:\\Sicherung nicht gefunden",
                   {},
                   ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The program must never wait on a file that is not a plain one: a FIFO as the job file
// is refused like a job file in use; a FIFO as TVRERROR.LOG is a name that cannot be used.
TEST_F(JobSafety, AFifoJobFileIsRefusedAtOnce) {
    ASSERT_EQ(::mkfifo((dir() / "datensicherung.txt").c_str(), 0600), 0);
    const auto result = backup("");
    EXPECT_EQ(result.exitCode, 0) << "-2: the program hung\n" << result.err;
    EXPECT_NE(result.out.find("Es ist bereits ein SicherungsJob offen!"), std::string::npos)
        << result.out;
}

// Nothing waits without bound: a display that takes the connection and never answers (for
// the desktop dialogs and the Ctrl key), and answers that never end a line.
struct EndlessWait {
    const char* name;
    bool silentDisplay;
    std::string input;
    const char* inputFrom;
    std::string shown; // on standard output or error
    int exitCode = 0;
};

void PrintTo(const EndlessWait& c, std::ostream* os) {
    *os << c.name;
}

class EndlessWaits : public JobSafety, public ::testing::WithParamInterface<EndlessWait> {};

TEST_P(EndlessWaits, EndInTime) {
    const auto& c = GetParam();
    test::SilentDisplay silent;
    robust::Launch launch{dir() / "datensicherung", {}, dir(), c.input};
    if (c.silentDisplay) {
        ASSERT_FALSE(silent.name().empty()) << "no socket for the silent display";
        launch.display = silent.name();
    }
    launch.inputFrom = c.inputFrom;
    robust::writeFile(dir() / "datensicherung.txt", "quelle\r\nziel\r\n*.*\r\n/E\r\n");
    const auto result = backup(launch);
    EXPECT_EQ(result.exitCode, c.exitCode) << "-2: the program hung\n" << result.out << result.err;
    EXPECT_NE((result.out + result.err).find(c.shown), std::string::npos)
        << result.out << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, EndlessWaits,
    ::testing::Values(EndlessWait{"SilentDisplayWithPipedAnswers", true, "j\n\n", "", "erledigt."},
                      // No dialog window and no terminal: nothing is done, and the person is told.
                      EndlessWait{"SilentDisplayWithoutAnswers", true, "", "/dev/null",
                                  "Es wurde nichts gesichert.", 1},
                      EndlessWait{"EndlessLineOfZeros", false, "", "/dev/zero", "abgebrochen"},
                      EndlessWait{"EndlessLineAndSilentDisplay", true, "", "/dev/zero",
                                  "Es wurde nichts gesichert.", 1},
                      // As `yes x |` gives them: answers that never fit.
                      EndlessWait{"EndlessWrongAnswers", false,
                                  [] {
                                      std::string lines;
                                      for (int i = 0; i < 100000; ++i) {
                                          lines += "x\n";
                                      }
                                      return lines;
                                  }(),
                                  "", "abgebrochen"}),
    [](const auto& info) { return std::string(info.param.name); });

// The display is asked by a child process that waits for its answer. A program killed
// meanwhile (SIGKILL passes nothing on) leaves no such child waiting for ever behind it.
TEST_F(JobSafety, AProgramKilledWhileTheDisplayIsSilentLeavesNothingRunning) {
    test::SilentDisplay silent;
    ASSERT_FALSE(silent.name().empty()) << "no socket for the silent display";
    robust::Launch launch{dir() / "datensicherung", {}, dir(), "j\n\n"};
    launch.display = silent.name();
    robust::writeFile(dir() / "datensicherung.txt", "quelle\r\nziel\r\n*.*\r\n/E\r\n");
    robust::Process program(launch);
    const pid_t group = program.pid();
    // Within the time the display is given to answer (5 s), the question is under way.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ::kill(group, SIGKILL);
    EXPECT_EQ(program.finish(std::chrono::seconds(10)).exitCode, 128 + SIGKILL);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (::kill(-group, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NE(::kill(-group, 0), 0) << "a question to the display outlived the program";
}

struct LogInTheWay {
    const char* name;
    std::function<void(const fs::path&)> place; // puts something at TVRERROR.LOG
};

void PrintTo(const LogInTheWay& c, std::ostream* os) {
    *os << c.name;
}

class ErrorLogInTheWay : public JobSafety, public ::testing::WithParamInterface<LogInTheWay> {};

// The log goes to the next name; whatever stands at TVRERROR.LOG, and what a link there
// points to, stays as it was.
TEST_P(ErrorLogInTheWay, TheLogGoesToTheNextName) {
    robust::writeFile(dir() / "anderswo.txt", "bleibt");
    GetParam().place(dir() / "TVRERROR.LOG");
    const auto placed = fs::symlink_status(dir() / "TVRERROR.LOG").type();

    const auto result = backup(jobRaisingAnError, endWithLog);

    EXPECT_EQ(result.exitCode, 1) << "-2: the program hung\n" << result.err;
    EXPECT_NE(result.out.find("Fehlerprotokoll wurde in die Datei TVRERROR.001 geschrieben"),
              std::string::npos)
        << result.out;
    EXPECT_NE(robust::readFile(dir() / "TVRERROR.001").find("Aufgerufen von KOPIEREN("),
              std::string::npos);
    EXPECT_EQ(fs::symlink_status(dir() / "TVRERROR.LOG").type(), placed);
    EXPECT_EQ(robust::readFile(dir() / "anderswo.txt"), "bleibt");
    EXPECT_FALSE(fs::exists(dir() / "fehlt.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ErrorLogInTheWay,
    ::testing::Values(
        LogInTheWay{"Fifo", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
        LogInTheWay{"LinkToAFile",
                    [](const fs::path& at) { fs::create_symlink("anderswo.txt", at); }},
        LogInTheWay{"DanglingLink",
                    [](const fs::path& at) { fs::create_symlink("fehlt.txt", at); }},
        LogInTheWay{"SecondNameOfAFile",
                    [](const fs::path& at) {
                        fs::create_hard_link(at.parent_path() / "anderswo.txt", at);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// A first run of the month that ends without a copy leaves the month under way (its
// mark beside the month folder), so the next run that month still makes the month's
// backup. (Signals at the question and during the copy: interrupted_run_test.cpp.)
TEST_F(JobSafety, ACancelledFirstRunOfTheMonthLeavesTheMonthToTheNextRun) {
    const std::string job = "quelle\r\nziel\r\n*.*\r\n/E\r\n";
    const auto cancelled = backup(job, "n\n\n");
    EXPECT_EQ(cancelled.exitCode, 0) << cancelled.err;
    EXPECT_NE(cancelled.out.find("abgebrochen"), std::string::npos) << cancelled.out;
    EXPECT_TRUE(fs::is_directory(dir() / "ziel" / (month + "-unvollstaendig")));

    const auto copied = backup(job, "j\n\n");
    EXPECT_EQ(copied.exitCode, 0) << copied.err;
    EXPECT_EQ(robust::readFile(dir() / "ziel" / month / "a.txt"), "Inhalt");
    EXPECT_FALSE(fs::exists(dir() / "ziel" / (month + "-unvollstaendig")));
}

} // namespace
