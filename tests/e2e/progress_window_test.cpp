// While the copy runs: a progress window on the desktop fed by the copy program's output,
// its stop button, the copy program's error lines with the failure message (desktop and
// terminal), and a desktop start that can show no question at all. The copy program is a
// shell script that prints the copy program's layout slowly.
#include "tests/e2e/desktop_fixture.hpp"

#include <cerrno>
#include <csignal>

namespace {

namespace fs = std::filesystem;
using e2e::DesktopDialogs;

// A copy program that runs the shell lines `head`, records its pid, prints the header, a
// folder line and three file lines, the second one's percentage counted up in place with
// carriage returns (a step every `step` seconds, `steps` steps), and exits with `status`.
std::string slowCopyProgram(const fs::path& folder, double step, int steps, const std::string& head,
                            int status) {
    return "#!/bin/sh\n" + head + "echo $$ > '" + (folder / "ROBOCOPY.pid").string() +
           "'\n"
           "printf '\\n-------------------------------------------------------------------------"
           "------\\n   ROBOCOPY     ::     Robust File Copy for Linux\\n\\n   Source : %s\\n"
           "     Dest : %s\\n\\n' \"$1\" \"$2\"\n"
           "printf '\\t                   3\\t/daten/buero/\\n'\n"
           "printf '\\t    New File  \\t\\t  512.0 k\\tbriefe.odt\\n100%%\\n'\n"
           "printf '\\t    New File  \\t\\t   20.0 g\\tpostfach.pst'\n"
           "i=0\n"
           "while [ $i -le " +
           std::to_string(steps) +
           " ]; do\n"
           "  printf '\\r%3d%%' $((i * 100 / " +
           std::to_string(steps) + "))\n  sleep " + std::to_string(step) +
           "\n  i=$((i + 1))\ndone\n"
           "printf '\\n\\t    Newer     \\t\\t    2048\\ttabelle.xlsx\\n100%%\\n'\n"
           "exit " +
           std::to_string(status) + "\n";
}

const std::string missingSource =
    "printf '2026/12/11 11:15:18 ERROR 2 (0x00000002) Accessing Source Directory /daten/\\n"
    "No such file or directory.\\n'\n";

class ProgressWindow : public DesktopDialogs {
  protected:
    void installCopyProgram(double step, int steps, const std::string& head, int status) const {
        writeFile("ROBOCOPY.exe", slowCopyProgram(dir(), step, steps, head, status));
        fs::permissions(path("ROBOCOPY.exe"), fs::perms::owner_all);
    }

    // Starts the program from the launcher and answers its confirmation with "j"; -1 (and
    // the program's output reported) when no confirmation came.
    pid_t startAndConfirm() {
        const pid_t program = startFromLauncher();
        const std::string confirmation = waitForWindow("Datensicherung von ");
        if (confirmation.empty()) {
            const std::string windows = screen().xdotool({"search", "--class", "datensicherung"});
            const e2e::RunResult result = finish(program, 1);
            ADD_FAILURE() << "no confirmation window; windows " << windows << "; exit "
                          << result.exitCode << "\n"
                          << result.out << result.err;
            return -1;
        }
        screenshot("confirmation");
        pressKey(confirmation, "j");
        confirmation_ = confirmation;
        return program;
    }

    // The copy program's pid, once it has written it (at most ten seconds).
    pid_t copyProgramPid() const {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string text = readFile("ROBOCOPY.pid");
            if (!text.empty() && text.back() == '\n') {
                return std::stoi(text);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return -1;
    }

    std::string confirmation_; // the confirmation window answered
};

TEST_F(ProgressWindow, ShowsTheRunningCopyAndClosesBeforeTheDoneMessage) {
    installCopyProgram(0.3, 20, "", 1);
    const pid_t program = startAndConfirm();
    ASSERT_GT(program, 0);

    const std::string window = waitForWindow("Datensicherung läuft");
    if (window.empty()) {
        const e2e::RunResult result = finish(program, 1);
        FAIL() << "no progress window\n" << result.out << result.err;
    }
    // Some steps into the big file: the bar, the counts and the speed are filled in.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    screenshot("progress");

    const std::string message = waitForMessage(window);
    ASSERT_FALSE(message.empty()) << "no done message";
    EXPECT_EQ(messageText(message), "Datensicherung von quelle\\*.* nach ziel\\" +
                                        e2e::monthFolderToday() + " erledigt.");
    // The progress window went before the message came.
    EXPECT_EQ(screen().xdotool({"search", "--onlyvisible", "--name", "Datensicherung läuft"}), "");
    screenshot("done");
    pressKey(message, "Return");

    const e2e::RunResult result = finish(program, 20);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The copy program's output went on unchanged, line ends and percentages and all.
    EXPECT_NE(result.out.find("briefe.odt\n100%\n\t    New File  \t\t   20.0 g\tpostfach.pst\r  "
                              "0%\r  5%\r 10%"),
              std::string::npos)
        << result.out;
}

struct StopCase {
    const char* name;
    std::string onStop; // the copy program's shell lines run first
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class StopButton : public ProgressWindow, public testing::WithParamInterface<StopCase> {};

TEST_P(StopButton, EndsTheCopyAsAFailedCopy) {
    installCopyProgram(0.2, 300, GetParam().onStop, 1);
    const pid_t program = startAndConfirm();
    ASSERT_GT(program, 0);
    const std::string window = waitForWindow("Datensicherung läuft");
    const pid_t copy = copyProgramPid();
    if (window.empty() || copy <= 0) {
        finish(program, 1);
        FAIL() << "no progress window or copy program";
    }
    // Alt+A is the button "Kopie anhalten".
    pressKey(window, "alt+a");

    const std::string message = waitForMessage(window);
    ASSERT_FALSE(message.empty()) << "no message after the stop";
    const std::string text = messageText(message);
    EXPECT_NE(text.find(" fehlgeschlagen! (Rückgabewert "), std::string::npos) << text;
    EXPECT_NE(text.find("Die Kopie wurde angehalten."), std::string::npos) << text;
    // Ended and collected: no such process any more.
    EXPECT_NE(kill(copy, 0), 0);
    EXPECT_EQ(errno, ESRCH);
    pressKey(message, "Return");

    const e2e::RunResult result = finish(program, 20);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The rest of the big file was never printed.
    EXPECT_EQ(result.out.find("tabelle.xlsx"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(CopyPrograms, StopButton,
                         testing::Values(StopCase{"endedBySignal", ""},
                                         // A copy program that ends with a success status when
                                         // asked to stop has still not copied everything.
                                         StopCase{"endsWithSuccessWhenAsked",
                                                  "trap 'exit 0' TERM\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgressWindow, FailedCopyShowsTheCopyProgramsErrorLines) {
    writeFile("ROBOCOPY.exe", "#!/bin/sh\n" + missingSource + "exit 16\n");
    fs::permissions(path("ROBOCOPY.exe"), fs::perms::owner_all);
    const pid_t program = startAndConfirm();
    ASSERT_GT(program, 0);

    const std::string message = waitForMessage(confirmation_);
    ASSERT_FALSE(message.empty()) << "no failure message";
    EXPECT_EQ(messageText(message),
              "Datensicherung von quelle\\*.* nach ziel\\" + e2e::monthFolderToday() +
                  " fehlgeschlagen! (Rückgabewert 16)\n\n2026/12/11 11:15:18 ERROR 2 "
                  "(0x00000002) Accessing Source Directory /daten/\nNo such file or directory.");
    screenshot("failed");
    pressKey(message, "Return");
    EXPECT_EQ(finish(program, 20).exitCode, 0);
}

// The Linux copy program through the progress window: the files arrive, nothing waits.
TEST_F(ProgressWindow, RunsTheRealCopyProgram) {
#ifndef DS_COPY_PROGRAM
    GTEST_SKIP() << "the copy program is not built";
#else
    fs::copy_file(DS_COPY_PROGRAM, path("ROBOCOPY.exe"), fs::copy_options::overwrite_existing);
    writeFile("quelle/brief.txt", "Sehr geehrte Damen und Herren");
    writeFile("quelle/gross.bin", std::string(8 << 20, 'x'));
    const pid_t program = startAndConfirm();
    ASSERT_GT(program, 0);
    const std::string message = waitForMessage(confirmation_);
    ASSERT_FALSE(message.empty()) << "no done message";
    EXPECT_EQ(messageText(message), "Datensicherung von quelle\\*.* nach ziel\\" +
                                        e2e::monthFolderToday() + " erledigt.");
    pressKey(message, "Return");
    const e2e::RunResult result = finish(program, 20);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile("ziel/" + e2e::monthFolderToday() + "/gross.bin").size(), 8u << 20);
    EXPECT_NE(result.out.find("gross.bin\r  0%  \r"), std::string::npos) << result.out;
#endif
}

// In a terminal the error lines follow the failure message, where they stay on screen
// however many file lines the copy printed before.
TEST_F(ProgressWindow, ErrorLinesFollowTheFailureMessageInATerminal) {
    writeFile("ROBOCOPY.exe", "#!/bin/sh\n" + missingSource + "exit 16\n");
    fs::permissions(path("ROBOCOPY.exe"), fs::perms::owner_all);
    const e2e::RunResult result = run("j\n\n");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find(" fehlgeschlagen! (Rückgabewert 16)\n\n2026/12/11 11:15:18 ERROR 2 "
                              "(0x00000002) Accessing Source Directory /daten/\nNo such file or "
                              "directory.\n"),
              std::string::npos)
        << result.out;
}

// On a terminal the copy program writes to a terminal too (line by line, percentages in
// place), and what it writes reaches the terminal unchanged.
TEST_F(ProgressWindow, OnATerminalTheCopyProgramWritesToATerminal) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "script (util-linux) is not installed";
    }
    installCopyProgram(0.01, 4, "[ -t 1 ] && echo terminal > '" + path("copy.out").string() + "'\n",
                       1);
    const std::string command = "cd '" + dir().string() +
                                "' && printf 'j\\n\\n' | env -u DISPLAY -u WAYLAND_DISPLAY "
                                "timeout 30 script -qec ./datensicherung /dev/null";
    FILE* terminal = popen(command.c_str(), "r");
    ASSERT_NE(terminal, nullptr);
    std::string shown;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, terminal)) > 0;) {
        shown.append(buffer, n);
    }
    EXPECT_EQ(pclose(terminal), 0) << shown;
    EXPECT_EQ(readFile("copy.out"), "terminal\n");
    // The terminal itself turns each line end into CR LF; the percentages keep their CR.
    EXPECT_NE(shown.find("postfach.pst\r  0%\r 25%\r 50%\r 75%\r100%\r\n\t    Newer"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find(" erledigt."), std::string::npos) << shown;
}

// Started from the desktop where no dialog window can be shown (here: the display is out
// of reach; elsewhere GTK 3 is missing) and without a terminal: no job is cancelled unseen.
class NoDialogsPossible : public e2e::BinaryTest {
  protected:
    void SetUp() override {
        BinaryTest::SetUp();
        installRecordingCopyProgram(0);
        fs::create_directories(path("quelle"));
        writeFile("datensicherung.txt", "quelle\r\nziel\r\n*.*\r\n/E\r\n");
        fs::create_directories(path("bin"));
    }

    // A stand-in for a desktop program that records its arguments, one per line.
    void installRecorder(const std::string& name) const {
        writeFile("bin/" + name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                     path(name + ".args").string() + "'\n");
        fs::permissions(path("bin/" + name), fs::perms::owner_all);
    }

    e2e::RunResult startFromLauncher() const {
        const pid_t program =
            start("/dev/null", {"DISPLAY=:4719", "PATH=" + path("bin").string() + ":/usr/bin:/bin",
                                "ASAN_OPTIONS=detect_leaks=0", "NO_AT_BRIDGE=1"});
        return finish(program, 30);
    }
};

TEST_F(NoDialogsPossible, TellsThroughTheDesktopsNotification) {
    installRecorder("notify-send");
    const e2e::RunResult result = startFromLauncher();
    EXPECT_EQ(result.exitCode, 1) << result.err;
    const std::string shown = readFile("notify-send.args");
    EXPECT_NE(shown.find("datensicherung: Datensicherung nicht gestartet\n"), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("Bitte das Programm in einem Terminal starten."), std::string::npos);
    EXPECT_NE(result.err.find("Es wurde nichts gesichert."), std::string::npos) << result.err;
    // Nothing was done: no folder made, nothing copied.
    EXPECT_FALSE(fs::exists(path("ziel")));
    EXPECT_TRUE(recordedCopyCalls().empty());
}

// A display that answers, and GTK that cannot use it (here: told to use Wayland, where
// there is none; elsewhere GTK 3 is missing): the program opens itself in a terminal.
class NoDialogWindows : public DesktopDialogs {};

TEST_F(NoDialogWindows, OpensItselfInATerminal) {
    fs::create_directories(path("bin"));
    for (const std::string name : {"x-terminal-emulator", "notify-send"}) {
        writeFile("bin/" + name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                     path(name + ".args").string() + "'\n");
        fs::permissions(path("bin/" + name), fs::perms::owner_all);
    }
    const pid_t program = start("/dev/null", {"DISPLAY=" + screen().name(), "GDK_BACKEND=wayland",
                                              "PATH=" + path("bin").string() + ":/usr/bin:/bin",
                                              "ASAN_OPTIONS=detect_leaks=0", "NO_AT_BRIDGE=1"});
    const e2e::RunResult result = finish(program, 30);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile("x-terminal-emulator.args"),
              "-e\nsh\n-c\ncd -- \"$1\" && exec \"$2\"\nsh\n" + dir().string() + "\n" +
                  path("datensicherung").string() + "\n");
    EXPECT_FALSE(fs::exists(path("notify-send.args")));
    EXPECT_TRUE(fs::is_empty(path("ziel"))); // the target root as it was: nothing made
}

} // namespace
