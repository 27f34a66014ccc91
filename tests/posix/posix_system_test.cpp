// What the POSIX platform tells about the program and the system, console output
// and the texts for error codes.
#include "runtime/posix/cursor_tracker.hpp"
#include "runtime/posix/os_errors.hpp"
#include "runtime/posix/posix_platform.hpp"
#include "runtime/posix/x_display.hpp"
#include "tests/support/silent_display.hpp"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <sstream>

namespace {

TEST(PosixSystem, ExecutablePathIsThisProgram) {
    rt::posix::PosixPlatform platform;
    // The path must equal what the /proc/self/exe link points to, and be absolute.
    EXPECT_EQ(platform.executablePath(), std::filesystem::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(platform.executablePath().front(), '/');
}

TEST(PosixSystem, IsATextConsoleApplication) {
    rt::posix::PosixPlatform platform;
    EXPECT_EQ(platform.appType(), 2);
}

TEST(PosixSystem, NowIsTheLocalTime) {
    rt::posix::PosixPlatform platform;
    const auto local = [](std::time_t t) {
        std::tm parts{};
        parts = *std::localtime(&t);
        return parts;
    };
    // Local time is taken before and after now(), so a minute boundary between the calls cannot
    // fail the test; now must match one of them to the minute.
    const std::tm before = local(std::time(nullptr));
    const rt::LocalTime now = platform.now();
    const std::tm after = local(std::time(nullptr));
    const auto matches = [&](const std::tm& t) {
        return now.date.year == t.tm_year + 1900 && now.date.month == t.tm_mon + 1 &&
               now.date.day == t.tm_mday && now.hour == t.tm_hour && now.minute == t.tm_min;
    };
    EXPECT_TRUE(matches(before) || matches(after));
    EXPECT_GE(now.second, 0);
    // Up to 60 leaves room for a leap second.
    EXPECT_LE(now.second, 60);
}

TEST(PosixSystem, OsNameComesFromTheKernel) {
    rt::posix::PosixPlatform platform;
    const std::string name = platform.osName();
#ifdef __linux__
    // On Linux the name starts with "Linux " followed by further parts from the kernel.
    EXPECT_EQ(name.rfind("Linux ", 0), 0u) << name;
#endif
    // Exactly two blanks, whatever the system.
    EXPECT_EQ(std::count(name.begin(), name.end(), ' '), 2) << name;
}

TEST(XDisplay, NoDisplayMeansCtrlNotHeldAndNoScreenSize) {
    // An empty name, an unused display number and a host in the reserved invalid domain each give
    // no Ctrl and no screen size.
    for (const std::string display : {"", ":4711", "nirgends.invalid:0"}) {
        EXPECT_FALSE(rt::posix::ctrlHeldOnDisplay(display)) << display;
        EXPECT_FALSE(rt::posix::screenSizeOfDisplay(display).has_value()) << display;
    }
}

// A display that takes the connection and never answers: every question gives up after
// the bound, with the answers of no display, and the display is not asked again.
TEST(XDisplay, ADisplayThatNeverAnswersIsGivenUpAfterTheBound) {
    // libX11 is checked as already loaded or loadable, since the display functions need it;
    // without it the test is skipped.
    if (::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD) == nullptr &&
        ::dlopen("libX11.so.6", RTLD_LAZY) == nullptr) {
        GTEST_SKIP() << "libX11.so.6 is not installed";
    }
    test::SilentDisplay silent;
    // An empty name means the silent display could not set up its socket, and nothing can be
    // tested.
    ASSERT_FALSE(silent.name().empty()) << "no socket for the silent display";
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(rt::posix::displayAnswers(silent.name()));
    EXPECT_FALSE(rt::posix::ctrlHeldOnDisplay(silent.name()));
    EXPECT_FALSE(rt::posix::screenSizeOfDisplay(silent.name()).has_value());
    // Once for the first question, never again (the bound is a few seconds; the wait
    // allowed here only tells "gave up" from "asked each time").
    EXPECT_LT(std::chrono::steady_clock::now() - started,
              std::chrono::seconds(3 * rt::posix::displayAnswerSeconds - 1));
}

TEST(ConsoleOutput, WritesUnchangedAndCountsTheCursor) {
    std::istringstream in;
    std::ostringstream out, err;
    rt::posix::PosixPlatform platform(in, out, err);
    EXPECT_EQ(platform.cursorRow(), 0);
    EXPECT_EQ(platform.cursorCol(), 0);
    // The text reaches out byte for byte; "Änderung" leaves the cursor at column 8, counting
    // characters, not the two bytes of Ä.
    platform.consoleWrite("Zeile\r\nÄnderung");
    EXPECT_EQ(out.str(), "Zeile\r\nÄnderung");
    EXPECT_EQ(platform.cursorRow(), 1);
    EXPECT_EQ(platform.cursorCol(), 8);
    // After setCursor(10, 4), writing "ab" moves only the column, to 6.
    platform.setCursor(10, 4);
    platform.consoleWrite("ab");
    EXPECT_EQ(platform.cursorRow(), 10);
    EXPECT_EQ(platform.cursorCol(), 6);

    platform.stdErrWrite("Fehler\n");
    EXPECT_EQ(err.str(), "Fehler\n");
    EXPECT_EQ(out.str(), "Zeile\r\nÄnderungab");
    // A tone writes nothing to standard output.
    platform.tone(440, 100);
    EXPECT_EQ(out.str(), "Zeile\r\nÄnderungab");
}

// QOUT ends the line before its text, so console output usually leaves a line open: a
// terminal dialog after it starts on a line of its own, and the run's end closes it.
TEST(ConsoleOutput, DialogsAndTheEndOfTheRunStartOnALineOfTheirOwn) {
    std::istringstream in("\n");
    std::ostringstream out, err;
    rt::posix::PosixPlatform platform(in, out, err);
    platform.consoleWrite("\r\nFehler");
    // The open line "Fehler" is ended before the box, which then prompts and reads Enter from in.
    platform.messageBox("Meldung");
    EXPECT_EQ(out.str(), "\r\nFehler\nMeldung\n(Weiter mit der Eingabetaste) ");

    platform.consoleWrite("Zeile\n");
    // After "Zeile\n" the line is already closed, so no blank line comes before the box.
    platform.messageBox("zweite");
    EXPECT_EQ(out.str().substr(out.str().rfind("Zeile")),
              "Zeile\nzweite\n(Weiter mit der Eingabetaste) \n");

    platform.consoleWrite("\r\nFehlerprotokoll geschrieben");
    // endOutput ends the open line; a second call adds no further newline.
    platform.endOutput();
    EXPECT_EQ(out.str().substr(out.str().rfind("Fehlerprotokoll")),
              "Fehlerprotokoll geschrieben\n");
    platform.endOutput();
    EXPECT_EQ(out.str().back(), '\n');
    EXPECT_NE(out.str().substr(out.str().size() - 2), "\n\n");
}

TEST(ConsoleOutput, CursorCountingOfControlCharacters) {
    struct Case {
        std::string written;
        int row;
        int col;
    };
    // \r goes to column 0, a tab to the next multiple of 8 (a\tb gives 9, 12345678\t gives 16), a
    // backspace moves back but not below 0, bell and escape do not move, and each UTF-8 character
    // is one column, so "Grüße €" gives 7.
    const Case cases[] = {
        {"", 0, 0},       {"abc", 0, 3},    {"abc\n", 1, 0},       {"ab\n\ncd", 2, 2},
        {"abc\rx", 0, 1}, {"a\tb", 0, 9},   {"12345678\t", 0, 16}, {"ab\b\bc", 0, 1},
        {"\b", 0, 0},     {"\a\x1b", 0, 0}, {"Grüße €", 0, 7},
    };
    for (const Case& c : cases) {
        rt::posix::CursorTracker cursor;
        cursor.advance(c.written);
        EXPECT_EQ(cursor.row(), c.row) << c.written;
        EXPECT_EQ(cursor.col(), c.col) << c.written;
    }
}

TEST(ErrorTexts, WindowsCodesFromErrno) {
    const std::pair<int, int> cases[] = {
        {0, 0},       {ENOENT, 2},   {ENOTDIR, 3},        {EACCES, 5},
        {EPERM, 5},   {EISDIR, 5},   {EMFILE, 4},         {EBADF, 6},
        {ENOMEM, 8},  {EROFS, 19},   {EWOULDBLOCK, 32},   {EEXIST, 183},
        {EINVAL, 87}, {ENOSPC, 112}, {ENAMETOOLONG, 206},
    };
    for (const auto& [error, code] : cases) {
        // Several errno values share one code, e.g. EACCES, EPERM and EISDIR all give 5.
        EXPECT_EQ(rt::posix::windowsCodeFromErrno(error), code) << error;
    }
    // An errno without a mapping comes back with bit 0x20000000 set, apart from the mapped codes.
    EXPECT_EQ(rt::posix::windowsCodeFromErrno(EXDEV), 0x20000000 | EXDEV);
}

TEST(ErrorTexts, TextsForCodes) {
    rt::posix::PosixPlatform platform;
    // Known codes give German system texts; an unknown code, even a negative one, gives "Fehler"
    // and the number.
    const std::pair<int, std::string> cases[] = {
        {2, "Das System kann die angegebene Datei nicht finden."},
        {3, "Das System kann den angegebenen Pfad nicht finden."},
        {5, "Zugriff verweigert"},
        {32, "Der Prozess kann nicht auf die Datei zugreifen, da sie von einem anderen Prozess "
             "verwendet wird."},
        {4711, "Fehler 4711"},
        {-3, "Fehler -3"},
    };
    for (const auto& [code, text] : cases) {
        EXPECT_EQ(platform.osErrorMessage(code), text) << code;
    }
    // A code built from an unmapped errno still gets a text of its own, not the "Fehler" form.
    const std::string crossDevice = platform.osErrorMessage(rt::posix::windowsCodeFromErrno(EXDEV));
    EXPECT_FALSE(crossDevice.empty());
    EXPECT_EQ(crossDevice.rfind("Fehler", 0), std::string::npos) << crossDevice;
}

} // namespace
