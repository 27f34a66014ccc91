// The program started as from a desktop launcher (standard input /dev/null, a display,
// no terminal) asks in dialog windows; on a virtual X display the tests read the
// windows' titles and answer them with keys and mouse clicks. Skipped where Xvfb,
// xdotool or GTK 3 is not installed.
#include "tests/e2e/desktop_fixture.hpp"

#include <chrono>
#include <memory>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using e2e::DesktopDialogs;

struct Answer {
    const char* name;
    const char* key; // nullptr: a click on the button "Ja"
    bool copies;
};

void PrintTo(const Answer& answer, std::ostream* os) {
    *os << answer.name;
}

class ConfirmationWindow : public DesktopDialogs, public testing::WithParamInterface<Answer> {};

TEST_P(ConfirmationWindow, ShowsTheJobInItsTitleAndTakesTheAnswer) {
    const Answer& answer = GetParam();
    const pid_t program = startFromLauncher();
    ASSERT_GT(program, 0);

    const std::string window = waitForWindow("Datensicherung von ");
    if (window.empty()) {
        const std::string windows = screen().xdotool({"search", "--name", "."}) + " / visible: " +
                                    screen().xdotool({"search", "--onlyvisible", "--name", "."});
        const e2e::RunResult result = finish(program, 1);
        FAIL() << "no confirmation window; windows: " << windows << "; exit " << result.exitCode
               << "\n"
               << result.out << result.err;
    }
    // The title's line end is shown as a blank.
    EXPECT_EQ(screen().xdotool({"getwindowname", window}),
              "Datensicherung von quelle\\*.*  nach ziel\\" + e2e::monthFolderToday());
    if (answer.key != nullptr) {
        pressKey(window, answer.key);
    } else {
        // The buttons fill the bottom of the window, Ja the left third.
        clickAt(window, 170, 950);
    }
    acknowledgeMessage(window);
    const e2e::RunResult result = finish(program, 20);

    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    const auto calls = recordedCopyCalls();
    if (answer.copies) {
        ASSERT_EQ(calls.size(), 1u) << result.out;
        EXPECT_EQ(calls[0], (std::vector<std::string>{"quelle", "ziel\\" + e2e::monthFolderToday(),
                                                      "*.*", "/E"}));
    } else {
        EXPECT_TRUE(calls.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, ConfirmationWindow,
                         testing::Values(Answer{"letterJ", "j", true},
                                         Answer{"clickOnJa", nullptr, true},
                                         Answer{"letterN", "n", false},
                                         Answer{"escape", "Escape", false},
                                         Answer{"enterPicksTheDefaultAbbrechen", "Return", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TitleCase {
    const char* name;
    std::size_t sourceLength; // the source folder's name, in characters
    bool whole;               // the title fits the screen
};

void PrintTo(const TitleCase& c, std::ostream* os) {
    *os << c.name;
}

class ConfirmationTitle : public DesktopDialogs, public testing::WithParamInterface<TitleCase> {
  protected:
    int windowWidth(const std::string& window) const {
        std::istringstream shell(screen().xdotool({"getwindowgeometry", "--shell", window}));
        for (std::string line; std::getline(shell, line);) {
            if (line.rfind("WIDTH=", 0) == 0) {
                return std::stoi(line.substr(6));
            }
        }
        return 0;
    }
};

// The window manager cuts a title wider than its window: the confirmation is widened to
// show where the backup goes, up to the screen's width (1024 here); a title wider still
// is shortened inside the path, the target folder's name at its end kept.
TEST_P(ConfirmationTitle, ShowsWhereTheBackupGoes) {
    const TitleCase& c = GetParam();
    const std::string source = "daten-" + std::string(c.sourceLength - 6, 'x');
    writeFile("datensicherung.txt", source + "\r\nziel\r\n*.*\r\n/E\r\n");
    const pid_t program = startFromLauncher();
    ASSERT_GT(program, 0);
    const std::string window = waitForWindow("Datensicherung von ");
    if (window.empty()) {
        finish(program, 1);
        FAIL() << "no confirmation window";
    }
    const std::string title = screen().xdotool({"getwindowname", window});
    const std::string end = " nach ziel\\" + e2e::monthFolderToday();
    const int width = windowWidth(window);
    if (c.whole) {
        EXPECT_EQ(title, "Datensicherung von " + source + "\\*.* " + end);
        EXPECT_GT(width, static_cast<int>(7 * title.size())) << title;
        EXPECT_LE(width, 1024);
    } else {
        EXPECT_EQ(title.rfind("Datensicherung von daten-x", 0), 0u) << title;
        EXPECT_NE(title.find("\xE2\x80\xA6"), std::string::npos) << title;
        EXPECT_EQ(title.substr(title.size() - end.size()), end) << title;
        EXPECT_EQ(width, 1024);
    }
    pressKey(window, "Escape");
    acknowledgeMessage(window);
    EXPECT_EQ(finish(program, 20).exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Titles, ConfirmationTitle,
                         testing::Values(TitleCase{"longTitleWhole", 60, true},
                                         TitleCase{"widerThanTheScreen", 250, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LogCase {
    const char* name;
    bool logFolderFree; // false: every log file name is taken by a folder
    const char* report;
};

void PrintTo(const LogCase& c, std::ostream* os) {
    *os << c.name;
}

class ErrorEnd : public DesktopDialogs, public testing::WithParamInterface<LogCase> {};

// The error dialog: a job text without line ends is an argument error; its window bears
// the program's name and the handler's options as buttons. Asked to end with the log, the
// program reports where the log went (or that none could be written) in a last window,
// since the console it writes that report to is seen by nobody.
TEST_P(ErrorEnd, EndsWithTheLogAndAWindowReportingIt) {
    const LogCase& c = GetParam();
    const std::string missing = e2e::markedTextReaderMissing();
    if (!missing.empty()) {
        GTEST_SKIP() << missing;
    }
    writeFile("datensicherung.txt", "quelle");
    if (!c.logFolderFree) {
        fs::create_directory(path("TVRERROR.LOG"));
        for (int n = 1; n <= 999; ++n) {
            std::string number = std::to_string(n);
            fs::create_directory(path("TVRERROR." + std::string(3 - number.size(), '0') + number));
        }
    }
    const pid_t program = startFromLauncher();
    ASSERT_GT(program, 0);
    const std::string window = waitForWindow("datensicherung");
    if (window.empty()) {
        finish(program, 1);
        FAIL() << "no error dialog";
    }
    // "Abbrechen" has the focus; Tab goes on to "Ende mit LOG-Datei".
    pressKey(window, "Tab");
    pressKey(window, "Return");

    const std::string report = waitForWindow("datensicherung", window);
    if (report.empty()) {
        finish(program, 1);
        FAIL() << "no window reported the log";
    }
    EXPECT_EQ(screen().xdotool({"getwindowname", report}), "datensicherung");
    const std::string shown = messageText(report);
    EXPECT_NE(shown.find(c.report), std::string::npos) << shown;
    pressKey(report, "Escape");

    const e2e::RunResult result = finish(program, 20);
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    // The console still has the report too.
    EXPECT_NE(result.out.find(c.report), std::string::npos) << result.out;
    EXPECT_EQ(fs::is_regular_file(path("TVRERROR.LOG")), c.logFolderFree);
    EXPECT_TRUE(recordedCopyCalls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Logs, ErrorEnd,
    testing::Values(
        LogCase{"logWritten", true, "Fehlerprotokoll wurde in die Datei TVRERROR.LOG geschrieben"},
        LogCase{"noLogPossible", false, "Datei für Fehlerprotokoll kann nicht geöffnet werden"}),
    [](const auto& info) { return std::string(info.param.name); });

// Answers that come through a pipe or a file keep the text protocol, display or not.
TEST_F(DesktopDialogs, PipedAnswersStayOnTheTerminal) {
    const e2e::RunResult result = run("j\n\n", {"DISPLAY=" + screen().name()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("[J]a / [N]ein / [A]bbrechen"), std::string::npos) << result.out;
    EXPECT_EQ(recordedCopyCalls().size(), 1u);
}

} // namespace
