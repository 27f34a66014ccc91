// One backup job through the scripted platform: target folder rotation, folder
// commands, the confirmation, the copy's command line and the messages.
#include "common/windows_command_line.hpp"
#include "runtime/output.hpp"
#include "tests/support/program_fixture.hpp"

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using test::ProgramTest;
using namespace std::string_literals;
namespace fs = std::filesystem;

// Default line end of a job text; the LineEnds cases pass a lone CR or LF instead, so the same job
// can be written with each separator.
const std::string CRLF = "\r\n";

// Builds the four lines in the order the program reads them: copy source, target root, file
// selection and extra copy arguments, each followed by eol, the last one included. For job("S",
// "R", "F", "A") the text is "S\r\nR\r\nF\r\nA\r\n".
std::string job(const std::string& source, const std::string& root, const std::string& files,
                const std::string& arguments, const std::string& eol = CRLF) {
    return source + eol + root + eol + files + eol + arguments + eol;
}

// Every test here follows the same pattern. It sets the date on the scripted platform and queues
// the confirmation answers, then calls KOPIEREN. Afterwards it reads the recorded shell calls and
// dialogs.
class BackupRun : public ProgramTest {
  protected:
    // Runs KOPIEREN on `date` with the month folder already made, answering Yes.
    std::string targetFolderOn(int year, int month, int day, bool ctrl) {
        platform->setDate(year, month, day);
        platform->ctrl = ctrl;
        char monthName[16];
        // The month folder is named by the year and the month before, zero padded: 2026-12 gives
        // "202611", and January gives "00". If it is made here with no "-unvollstaendig" mark
        // beside it, it counts as a month already made, so the run goes on to a weekday folder.
        std::snprintf(monthName, sizeof monthName, "%04d%02d", year, month - 1);
        fs::create_directories(folder() / "ziel" / monthName);
        // One answer, 6, is the Yes that lets the copy start; a second question in the same run
        // would find the queue empty and get Cancel.
        platform->confirmAnswers = {6};
        KOPIEREN(job("quelle", "ziel", "*.*", "/E"));
        const auto calls = platform->shellCalls;
        // Calls with an empty program go to the command interpreter (MD, RD); the first call that
        // names a program is the copy itself.
        const auto copy = std::find_if(calls.begin(), calls.end(),
                                       [](const auto& c) { return !c.program.empty(); });
        // If no copy was started, the empty result can match none of the expected "\..." strings,
        // so the case fails visibly.
        if (copy == calls.end()) {
            return "";
        }
        // Cuts the source and root off the copy's parameters, keeping the target subfolder and
        // what follows: "quelle ziel\Dienstag *.* /E" gives "\Dienstag *.* /E".
        return copy->parameters.substr(std::string("quelle ziel").size());
    }
};

// One date with its Ctrl state and the weekday subfolder expected; name becomes the case's test
// name in the instantiation below.
struct Rotation {
    const char* name;
    int year, month, day;
    bool ctrl;
    std::string subfolder;
};

class WeekdayRotation : public BackupRun, public ::testing::WithParamInterface<Rotation> {};

// The table expects Ctrl to take the day before, so Monday with Ctrl gives Sonntag. Fridays are
// numbered day / 7 + 1: the 6th gives Freitag1, the 13th Freitag2, the 27th Freitag4, and the 28th
// and 31st Freitag5. A Saturday with Ctrl gives the Friday numbered by the Saturday's own day, so
// the 7th and the 12th both give Freitag2.
TEST_P(WeekdayRotation, PicksTheSubfolder) {
    const auto& r = GetParam();
    EXPECT_EQ(targetFolderOn(r.year, r.month, r.day, r.ctrl), "\\" + r.subfolder + " *.* /E");
}

// December 2026: the 6th is a Sunday.
INSTANTIATE_TEST_SUITE_P(
    Days, WeekdayRotation,
    ::testing::Values(Rotation{"Sunday", 2026, 12, 6, false, "Sonntag"},
                      Rotation{"SundayCtrl", 2026, 12, 6, true, "Samstag"},
                      Rotation{"Monday", 2026, 12, 7, false, "Montag"},
                      Rotation{"MondayCtrl", 2026, 12, 7, true, "Sonntag"},
                      Rotation{"Tuesday", 2026, 12, 8, false, "Dienstag"},
                      Rotation{"TuesdayCtrl", 2026, 12, 8, true, "Montag"},
                      Rotation{"Wednesday", 2026, 12, 9, false, "Mittwoch"},
                      Rotation{"WednesdayCtrl", 2026, 12, 9, true, "Dienstag"},
                      Rotation{"Thursday", 2026, 12, 10, false, "Donnerstag"},
                      Rotation{"ThursdayCtrl", 2026, 12, 10, true, "Mittwoch"},
                      Rotation{"Friday11th", 2026, 12, 11, false, "Freitag2"},
                      Rotation{"FridayCtrl", 2026, 12, 11, true, "Donnerstag"},
                      Rotation{"Saturday", 2026, 12, 12, false, "Samstag"},
                      Rotation{"SaturdayCtrlTakesTodaysDay", 2026, 12, 12, true, "Freitag2"},
                      Rotation{"SaturdayThe7thCtrl", 2026, 11, 7, true, "Freitag2"},
                      Rotation{"Friday1st", 2027, 1, 1, false, "Freitag1"},
                      Rotation{"Friday6th", 2026, 11, 6, false, "Freitag1"},
                      Rotation{"Friday13th", 2026, 11, 13, false, "Freitag2"},
                      Rotation{"Friday20th", 2026, 11, 20, false, "Freitag3"},
                      Rotation{"Friday27th", 2026, 11, 27, false, "Freitag4"},
                      Rotation{"Friday28th", 2025, 11, 28, false, "Freitag5"},
                      Rotation{"Friday31st", 2025, 10, 31, false, "Freitag5"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackupRun, FirstRunOfTheMonthMakesAndUsesTheMonthFolderThenTheWeekdayFolder) {
    platform->setDate(2026, 3, 10); // a Tuesday in March: month folder 202602
    // Three runs with one question each; each run takes one Yes from the queue.
    platform->confirmAnswers = {6, 6, 6};
    KOPIEREN(job("C:\\Daten", "ziel", "*.*", "/E"));
    EXPECT_TRUE(isFolder("ziel/202602"));
    EXPECT_FALSE(fs::exists(folder() / "ziel" / "202602-unvollstaendig")) << "copy succeeded";
    // The first run makes the "-unvollstaendig" mark before the month folder, then copies and
    // waits. It removes the mark only after the copy returned 0 (the default programResult). That
    // gives four calls in that order.
    ASSERT_EQ(platform->shellCalls.size(), 4u);
    EXPECT_EQ(platform->shellCalls[0].program, "");
    EXPECT_EQ(platform->shellCalls[0].parameters, "/C MD ziel\\202602-unvollstaendig");
    EXPECT_EQ(platform->shellCalls[1].parameters, "/C MD ziel\\202602");
    EXPECT_EQ(platform->shellCalls[2].program, "ROBOCOPY.exe");
    EXPECT_EQ(platform->shellCalls[2].parameters, "C:\\Daten ziel\\202602 *.* /E");
    EXPECT_TRUE(platform->shellCalls[2].wait);
    EXPECT_EQ(platform->shellCalls[3].parameters, "/C RD ziel\\202602-unvollstaendig");

    // Clearing the record lets the indexes below count from the second run. The month folder, now
    // without its mark, sends the copy to the Tuesday folder, which MD makes first.
    platform->shellCalls.clear();
    KOPIEREN(job("C:\\Daten", "ziel", "*.*", "/E"));
    EXPECT_TRUE(isFolder("ziel/Dienstag"));
    ASSERT_EQ(platform->shellCalls.size(), 2u);
    EXPECT_EQ(platform->shellCalls[0].parameters, "/C MD ziel\\Dienstag");
    EXPECT_EQ(platform->shellCalls[1].parameters, "C:\\Daten ziel\\Dienstag *.* /E");

    // Third run: month and weekday folders both exist, so only the copy remains.
    platform->shellCalls.clear();
    KOPIEREN(job("C:\\Daten", "ziel", "*.*", "/E"));
    ASSERT_EQ(platform->shellCalls.size(), 1u) << "both folders exist: nothing is made";
    EXPECT_EQ(platform->shellCalls[0].program, "ROBOCOPY.exe");
}

TEST_F(BackupRun, JanuaryUsesTheYearFollowedByZeroZero) {
    // In January 2027, month - 1 is 0, so the month folder is "202700" in the same year rather
    // than a December folder of the year before.
    platform->setDate(2027, 1, 5);
    platform->confirmAnswers = {6};
    KOPIEREN(job("q", "ziel", "*.*", ""));
    EXPECT_TRUE(isFolder("ziel/202700"));
    ASSERT_EQ(platform->shellCalls.size(), 4u);
    // The empty fourth line still leaves the blank that joins it to the selection, hence the
    // trailing blank.
    EXPECT_EQ(platform->shellCalls[2].parameters, "q ziel\\202700 *.* ");
}

TEST_F(BackupRun, ConfirmationShowsTheJobAndCopiesOnlyOnYes) {
    // Tuesday 2026-12-08, with 202611 already made and no mark, so the run goes to the weekday
    // folder Dienstag.
    platform->setDate(2026, 12, 8);
    fs::create_directories(folder() / "R" / "202611");
    platform->confirmAnswers = {6};
    KOPIEREN(job("S", "R", "F", "A"));

    const auto confirms = platform->dialogsOf("confirm");
    ASSERT_EQ(confirms.size(), 1u);
    EXPECT_EQ(confirms[0].text, "durchführen mit <JA>  -  abbrechen mit <NEIN>/<Esc>");
    // The title joins source and selection with a backslash, then puts the target on a second line
    // after CRLF and a blank.
    EXPECT_EQ(confirms[0].title, "Datensicherung von S\\F\r\n nach R\\Dienstag");
    EXPECT_EQ(confirms[0].buttons, 3);
    EXPECT_EQ(confirms[0].style, 48 + 512);
    EXPECT_TRUE(confirms[0].ownedByDesktop);
    // The copy is the last call, since a weekday run removes no mark afterwards.
    EXPECT_EQ(platform->shellCalls.back().parameters, "S R\\Dienstag F A");
    const auto messages = platform->dialogsOf("msgbox");
    ASSERT_EQ(messages.size(), 1u);
    // Status 0 from the default programResult gives the "erledigt" message, the only msgbox of the
    // run.
    EXPECT_EQ(messages[0].text, "Datensicherung von S\\F nach R\\Dienstag erledigt.");
}

// Until a copy into the month folder is complete, its mark stays, and every run takes
// the month folder again; only a complete copy lets the next run go to the weekday folder.
TEST_F(BackupRun, AnyAnswerButYesLeavesTheMonthUnderWayForTheNextRun) {
    // 2026-05-04 is a Monday with nothing under R, so each run takes month folder 202604.
    platform->setDate(2026, 5, 4);
    // Three answers other than 6: 7, 2 (the Cancel an empty queue also gives) and 0. Each must end
    // the job before the copy.
    for (const int answer : {7, 2, 0}) {
        // Only the dialogs are cleared, so each pass sees just its own message. The shell calls
        // gather over all three passes for the check after the loop.
        platform->dialogs.clear();
        platform->confirmAnswers = {answer};
        KOPIEREN(job("S", "R", "*.*", ""));
        const auto messages = platform->dialogsOf("msgbox");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "Datensicherung vor dem Start abgebrochen!");
        EXPECT_EQ(platform->dialogsOf("confirm")[0].title,
                  "Datensicherung von S\\*.*\r\n nach R\\202604");
    }
    for (const auto& call : platform->shellCalls) {
        EXPECT_TRUE(call.program.empty()) << "nothing copied: " << call.parameters;
    }
    // The mark made by the first pass survives all three refusals.
    EXPECT_TRUE(isFolder("R/202604-unvollstaendig"));
    platform->confirmAnswers = {6};
    KOPIEREN(job("S", "R", "*.*", ""));
    // On Yes the copy goes into the same month folder, and the mark's RD is the last call.
    EXPECT_EQ(platform->shellCalls.back().parameters, "/C RD R\\202604-unvollstaendig");
    EXPECT_EQ(platform->shellCalls[platform->shellCalls.size() - 2].parameters, "S R\\202604 *.* ");
    EXPECT_FALSE(fs::exists(folder() / "R" / "202604-unvollstaendig"));
}

struct MonthEnd {
    const char* name;
    int status; // of the copy program (-1: not started)
    bool monthMade;
};

class MonthAfterTheCopy : public BackupRun, public ::testing::WithParamInterface<MonthEnd> {};

// The month counts as made (its mark goes, the next run takes the weekday folder) only
// after a complete copy: not after one that failed, was not started, was cut off by a
// signal or left mismatches.
TEST_P(MonthAfterTheCopy, CountsAsMadeOnlyAfterACompleteCopy) {
    const auto& c = GetParam();
    platform->setDate(2026, 5, 4);
    platform->confirmAnswers = {6, 6};
    int copies = 0;
    // Each copy leaves a file in the month folder, as a partial copy would. Only the first copy
    // returns the case's status and later ones return 0, so the second run can complete whatever
    // the first left. copies is captured by reference and counts across both runs.
    platform->programResult = [&](const test::ShellCall&) {
        writeFile("R/202604/teil.txt", "x");
        return copies++ == 0 ? c.status : 0;
    };
    KOPIEREN(job("S", "R", "*.*", ""));
    EXPECT_TRUE(isFolder("R/202604"));
    // The mark stays exactly when the month is not counted as made.
    EXPECT_EQ(isFolder("R/202604-unvollstaendig"), !c.monthMade);

    platform->shellCalls.clear();
    KOPIEREN(job("S", "R", "*.*", ""));
    const auto copy = std::find_if(platform->shellCalls.begin(), platform->shellCalls.end(),
                                   [](const auto& call) { return !call.program.empty(); });
    ASSERT_NE(copy, platform->shellCalls.end());
    // A month counted as made sends the second run to Monday's folder; otherwise the second run
    // copies into 202604 again.
    EXPECT_EQ(copy->parameters, c.monthMade ? "S R\\Montag *.* " : "S R\\202604 *.* ");
    // The second copy returned 0 in every case, so the mark is gone after it, or was already gone.
    EXPECT_FALSE(isFolder("R/202604-unvollstaendig")) << "the second copy completed the month";
}

// Statuses 0, 1 and 3 count as made; 4, 7, 8, 16, 137 and -1 do not. The same 0, 1 and 3 are the
// statuses CopyOutcome reports as "erledigt".
INSTANTIATE_TEST_SUITE_P(
    Outcomes, MonthAfterTheCopy,
    ::testing::Values(MonthEnd{"NotStarted", -1, false}, MonthEnd{"Failed", 8, false},
                      MonthEnd{"FatalError", 16, false}, MonthEnd{"EndedBySigkill", 137, false},
                      MonthEnd{"Mismatches", 4, false}, MonthEnd{"MismatchesAndCopies", 7, false},
                      MonthEnd{"NothingToCopy", 0, true}, MonthEnd{"Copied", 1, true},
                      MonthEnd{"CopiedAndExtras", 3, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackupRun, AMonthFolderFoundWithItsMarkIsTakenAgain) {
    // A month folder that already holds files and still has its mark is an unfinished month. No MD
    // is issued, the copy goes into it with the job's /MIR, and then the mark is removed.
    platform->setDate(2026, 5, 4);
    fs::create_directories(folder() / "R" / "202604" / "alt");
    fs::create_directories(folder() / "R" / "202604-unvollstaendig");
    platform->confirmAnswers = {6};
    KOPIEREN(job("S", "R", "*.*", "/MIR"));
    ASSERT_EQ(platform->shellCalls.size(), 2u) << "nothing made";
    EXPECT_EQ(platform->shellCalls[0].parameters, "S R\\202604 *.* /MIR");
    EXPECT_EQ(platform->shellCalls[1].parameters, "/C RD R\\202604-unvollstaendig");
    EXPECT_EQ(platform->dialogsOf("msgbox")[0].text,
              "Datensicherung von S\\*.* nach R\\202604 erledigt.");
}

TEST_F(BackupRun, AMonthFolderMadeEarlierAndTheWeekdayFolderAreNeverRemoved) {
    // A month folder without a mark was made earlier, so Monday's folder is the target. Answer 7
    // refuses at the question.
    platform->setDate(2026, 5, 4);
    fs::create_directories(folder() / "R" / "202604");
    platform->confirmAnswers = {7};
    KOPIEREN(job("S", "R", "*.*", ""));
    ASSERT_EQ(platform->shellCalls.size(), 1u);
    // The weekday folder's MD ran although the answer was No, and neither folder is taken back
    // afterwards.
    EXPECT_EQ(platform->shellCalls[0].parameters, "/C MD R\\Montag");
    EXPECT_TRUE(isFolder("R/202604"));
    EXPECT_TRUE(isFolder("R/Montag"));
}

struct TargetCase {
    const char* name;
    std::function<void(const fs::path& root)> prepare; // the target root as found
    std::string target;                                // the subfolder the job names
    std::string why;                                   // end of the message
};

class RefusedTarget : public BackupRun, public ::testing::WithParamInterface<TargetCase> {};

// Endings of the refusal message, whose full form is "Datensicherung von <source>\<selection> nach
// R\<target> nicht gestartet: " followed by why.
const std::string isALink = " ist ein Verweis auf einen anderen Ort, kein eigener Ordner!";
const std::string notMade = " fehlt und konnte nicht angelegt werden!";

// A target subfolder that is a link would send the copy (and /MIR's deletions) elsewhere;
// one that is not there cannot take the backup. Either ends the job with a message that
// names the folder, before the question; nothing is copied.
TEST_P(RefusedTarget, EndsTheJobBeforeTheQuestion) {
    // On Tuesday 2026-12-08, with 202611 made, the target is Dienstag. The file in anderswo is
    // what a linked target's /MIR could delete; the last check confirms it is still there.
    const auto& c = GetParam();
    platform->setDate(2026, 12, 8);
    fs::create_directories(folder() / "anderswo");
    writeFile("anderswo/wichtig.txt", "x");
    c.prepare(folder() / "R");
    // GTEST_SKIP inside plantLink returns only from plantLink, so the test body must check
    // IsSkipped itself and stop.
    if (IsSkipped()) {
        return;
    }
    platform->confirmAnswers = {6};
    KOPIEREN(job("S", "R", "*.*", "/MIR"));
    for (const auto& call : platform->shellCalls) {
        EXPECT_TRUE(call.program.empty()) << "nothing copied: " << call.parameters;
    }
    // The refusal comes before the question, so no confirmation was shown.
    EXPECT_TRUE(platform->dialogsOf("confirm").empty());
    const auto messages = platform->dialogsOf("msgbox");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              "Datensicherung von S\\*.* nach R\\" + c.target + " nicht gestartet: " + c.why);
    EXPECT_TRUE(fs::exists(folder() / "anderswo" / "wichtig.txt"));
}

// Makes a directory link at `at` pointing to `to`, which need not exist (the dangling case). The
// error_code overload reports a failure instead of throwing, and the calling test is then marked
// skipped.
void plantLink(const fs::path& to, const fs::path& at) {
    fs::create_directories(at.parent_path());
    std::error_code ec;
    fs::create_directory_symlink(to, at, ec);
    if (ec) {
        GTEST_SKIP() << "no symbolic links here: " << ec.message();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, RefusedTarget,
    ::testing::Values(TargetCase{"WeekdayFolderIsALink",
                                 [](const fs::path& r) {
                                     // The month was made earlier, so Dienstag is the target; it
                                     // is a link to the sibling folder anderswo.
                                     fs::create_directories(r / "202611");
                                     plantLink(r.parent_path() / "anderswo", r / "Dienstag");
                                 },
                                 "Dienstag", "Ordner R\\Dienstag" + isALink},
                      TargetCase{"WeekdayFolderIsADanglingLink",
                                 [](const fs::path& r) {
                                     fs::create_directories(r / "202611");
                                     // A link to a place that does not exist is still refused as a
                                     // link, not as a missing folder.
                                     plantLink(r / "nichts", r / "Dienstag");
                                 },
                                 "Dienstag", "Ordner R\\Dienstag" + isALink},
                      TargetCase{"MonthFolderUnderWayIsALink",
                                 [](const fs::path& r) {
                                     // The month is under way (its mark exists), so the month
                                     // folder itself is the target, and it is the link.
                                     fs::create_directories(r / "202611-unvollstaendig");
                                     plantLink(r.parent_path() / "anderswo", r / "202611");
                                 },
                                 "202611", "Ordner R\\202611" + isALink},
                      TargetCase{"WeekdayFolderIsAFile",
                                 [](const fs::path& r) {
                                     fs::create_directories(r / "202611");
                                     // A plain file stands where the weekday folder should be. MD
                                     // cannot make the folder, so it is reported as missing.
                                     std::ofstream(r / "Dienstag") << "x";
                                 },
                                 "Dienstag", "Ordner R\\Dienstag" + notMade},
                      TargetCase{"TargetRootIsAFile",
                                 [](const fs::path& r) { std::ofstream(r) << "x"; }, "202611",
                                 "Zielordner R nicht gefunden (Laufwerk nicht angeschlossen?)!"}),
    [](const auto& info) { return std::string(info.param.name); });

// The question may wait for hours: the folder is looked at again where the copy uses it.
TEST_F(BackupRun, AMonthFolderSwappedForALinkWhileTheQuestionWaitsIsRefused) {
    platform->setDate(2026, 12, 8);
    fs::create_directories(folder() / "anderswo");
    // Links are what this is about: skipped where the system makes none.
    plantLink(folder() / "anderswo", folder() / "probe");
    if (IsSkipped()) {
        return;
    }
    // The probe only showed that links can be made here; it is removed again before the run.
    fs::remove(folder() / "probe");
    // Runs while the question waits: MD made the month folder empty, so remove succeeds and a link
    // takes its place. The folder must be checked again after the answer and refused.
    platform->whileAsking = [&] {
        fs::remove(folder() / "R" / "202611");
        plantLink(folder() / "anderswo", folder() / "R" / "202611");
    };
    platform->confirmAnswers = {6};
    KOPIEREN(job("S", "R", "*.*", "/MIR"));
    EXPECT_TRUE(platform->dialogsOf("msgbox").size() == 1u);
    EXPECT_EQ(platform->dialogsOf("msgbox")[0].text,
              "Datensicherung von S\\*.* nach R\\202611 nicht gestartet: Ordner R\\202611" +
                  isALink);
    for (const auto& call : platform->shellCalls) {
        EXPECT_TRUE(call.program.empty()) << "nothing copied: " << call.parameters;
    }
    EXPECT_TRUE(isFolder("R/202611-unvollstaendig")) << "the month is still to be made";
}

struct Outcome {
    int status;
    std::string message;
};

class CopyOutcome : public BackupRun, public ::testing::WithParamInterface<Outcome> {};

TEST_P(CopyOutcome, ReportsTheCopyProgramsResult) {
    platform->setDate(2026, 12, 8);
    fs::create_directories(folder() / "R" / "202611");
    platform->confirmAnswers = {6};
    // The status is captured by value; every program start in the run returns it.
    const int status = GetParam().status;
    platform->programResult = [status](const test::ShellCall&) { return status; };
    KOPIEREN(job("S", "R", "*.*", ""));
    const auto messages = platform->dialogsOf("msgbox");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Datensicherung von S\\*.* nach R\\Dienstag" + GetParam().message);
}

// -1 is a copy that could not be started, and the message names the program. 4 and 7 count as
// incomplete, 8 and 16 as failed, and 0, 1 and 3 as done.
INSTANTIATE_TEST_SUITE_P(
    Statuses, CopyOutcome,
    ::testing::Values(Outcome{0, " erledigt."}, Outcome{1, " erledigt."}, Outcome{3, " erledigt."},
                      Outcome{4, " unvollständig: nicht alles wurde kopiert! (Rückgabewert 4)"},
                      Outcome{7, " unvollständig: nicht alles wurde kopiert! (Rückgabewert 7)"},
                      Outcome{8, " fehlgeschlagen! (Rückgabewert 8)"},
                      Outcome{16, " fehlgeschlagen! (Rückgabewert 16)"},
                      Outcome{-1,
                              " fehlgeschlagen! (ROBOCOPY.exe konnte nicht gestartet werden)"}));

struct Separator {
    const char* name;
    std::string eol;
};

class LineEnds : public BackupRun, public ::testing::WithParamInterface<Separator> {};

TEST_P(LineEnds, FindTheFourLines) {
    platform->setDate(2026, 12, 8);
    fs::create_directories(folder() / "R" / "202611");
    platform->confirmAnswers = {6};
    // Text after the fourth line end must be ignored. CR, LF and CRLF each separate the four lines
    // alike.
    KOPIEREN(job("S", "R", "*.doc", "/MIR", GetParam().eol) + "ignored after the fourth line");
    EXPECT_EQ(platform->shellCalls.back().parameters, "S R\\Dienstag *.doc /MIR");
}

INSTANTIATE_TEST_SUITE_P(Separators, LineEnds,
                         ::testing::Values(Separator{"CRLF", "\r\n"}, Separator{"CR", "\r"},
                                           Separator{"LF", "\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackupRun, MissingLineEndsLeaveTheRestToTheLastLineFound) {
    platform->setDate(2026, 12, 8);
    fs::create_directories(folder() / "R" / "202611");
    platform->confirmAnswers = {6};
    // The third line has no end and there is no fourth. The selection runs to the end of the text
    // and the arguments are empty, leaving the trailing blank.
    KOPIEREN(std::string("S\r\nR\r\n*.*"));
    EXPECT_EQ(platform->shellCalls.back().parameters, "S R\\Dienstag *.* ");
}

TEST_F(BackupRun, TrailingBackslashOnTheRootGivesTwoBackslashes) {
    platform->setDate(2026, 12, 8);
    platform->confirmAnswers = {6};
    KOPIEREN(job("S", "R\\", "*.*", ""));
    // The root keeps its own trailing backslash and another one joins the month, so every path
    // holds two backslashes in a row before the month.
    EXPECT_EQ(platform->shellCalls[0].parameters, "/C MD R\\\\202611-unvollstaendig");
    EXPECT_EQ(platform->shellCalls[1].parameters, "/C MD R\\\\202611");
    EXPECT_EQ(platform->shellCalls[2].parameters, "S R\\\\202611 *.* ");
}

struct Quoting {
    const char* name;
    std::string source, root;
    std::string folderCommand, madeFolder, copyParameters, title;
};

// Windows names hold no tab: there the folder is not made (and the job is not run), on
// Linux it is.
#ifdef _WIN32
const std::string tabFolder;
#else
// Forward slash because isFolder takes a host path; the tab belongs to the root's name.
const std::string tabFolder = "ziel\t/202611";
#endif

class QuotedFolders : public BackupRun, public ::testing::WithParamInterface<Quoting> {};

// A blank, a tab or a shell character never splits a folder: for the interpreter the
// path is quoted, and the copy program gets the source and target back whole by the
// Windows rules. A trailing tab must not leave "\202611" as a folder of its own at the
// top of the drive. The dialogs show the folders as written.
TEST_P(QuotedFolders, ReachTheCommandsAsOneWord) {
    // Tuesday with nothing under the root is the first run of the month, so four calls follow: MD
    // mark, MD month, copy, RD mark.
    const auto& c = GetParam();
    platform->setDate(2026, 12, 8);
    platform->confirmAnswers = {6};
    KOPIEREN(job(c.source, c.root, "*.*", "/E"));
    // An empty madeFolder marks the Tabs case on Windows, where the folder cannot be made.
    if (c.madeFolder.empty()) {
        // A folder this system cannot make (here the target root with its tab, which the
        // folder command was to make with the mark) ends the job with a message naming
        // it, nothing copied.
        ASSERT_EQ(platform->shellCalls.size(), 1u);
        ASSERT_EQ(platform->dialogsOf("msgbox").size(), 1u);
        const std::string shown = platform->dialogsOf("msgbox")[0].text;
        EXPECT_NE(shown.find("Zielordner " + c.root + " nicht gefunden"), std::string::npos)
            << shown;
        return;
    }
    ASSERT_EQ(platform->shellCalls.size(), 4u);
    EXPECT_EQ(platform->shellCalls[1].parameters, c.folderCommand);
    EXPECT_TRUE(isFolder(c.madeFolder));
    EXPECT_EQ(platform->shellCalls[2].parameters, c.copyParameters);
    // Splitting the copy's parameters by the Windows rules must give back source and target
    // exactly, plus *.* and /E. In the blank case the source "C:\Eigene Dateien\" is quoted with
    // its trailing backslash doubled, so the closing quote stays a quote.
    const auto words = wincmd::split(platform->shellCalls[2].parameters);
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[0], c.source);
    EXPECT_EQ(words[1], c.root + "\\202611");
    // The title shows the folders unquoted. In the blank case the source's trailing backslash and
    // the joining one give two backslashes before *.*.
    EXPECT_EQ(platform->dialogsOf("confirm")[0].title, c.title);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, QuotedFolders,
    ::testing::Values(
        Quoting{"BlanksAndShellCharacters", "C:\\Eigene Dateien\\", "Sicherung & Archiv",
                "/C MD \"Sicherung & Archiv\\202611\"", "Sicherung & Archiv/202611",
                "\"C:\\Eigene Dateien\\\\\" \"Sicherung & Archiv\\202611\" *.* /E",
                "Datensicherung von C:\\Eigene Dateien\\\\*.*\r\n nach Sicherung & Archiv\\202611"},
        Quoting{"Tabs", "que\tlle", "ziel\t", "/C MD \"ziel\t\\202611\"", tabFolder,
                "\"que\tlle\" \"ziel\t\\202611\" *.* /E",
                "Datensicherung von que\tlle\\*.*\r\n nach ziel\t\\202611"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackupRun, EmptyTargetRootMakesNothingAndCopiesNothing) {
    platform->setDate(2026, 12, 8);
    platform->confirmAnswers = {6};
    // A root of two blanks counts as none given, and the check comes before any folder command.
    KOPIEREN(job("S", "  ", "*.*", ""));
    EXPECT_TRUE(platform->shellCalls.empty());
    const auto messages = platform->dialogsOf("msgbox");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              "Datensicherung von S\\*.* nicht gestartet: kein Zielordner angegeben!");
}

struct Refused {
    const char* name;
    std::string text;
    std::string shownJob; // source and selection as the message shows them
    std::string why = "gemischte Zeilenenden im Auftrag";
};

class RefusedJob : public BackupRun, public ::testing::WithParamInterface<Refused> {};

// Lines that may play a role nobody gave them: a lone CR or LF left inside a line (the
// lines may be shifted), an empty first line (every line takes the next one's role), a
// control character (a NUL would cut the folder where it reaches the system), a target
// root of blanks and tabs. The job makes no folder, starts nothing and says why.
TEST_P(RefusedJob, RunsNothingAndSaysWhy) {
    // No month folder exists yet, so a job that got through would create R; R's absence shows that
    // no folder command ran.
    platform->setDate(2026, 12, 8);
    platform->confirmAnswers = {6};
    KOPIEREN(GetParam().text);
    EXPECT_TRUE(platform->shellCalls.empty());
    EXPECT_FALSE(fs::exists(folder() / "R"));
    const auto messages = platform->dialogsOf("msgbox");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Datensicherung von " + GetParam().shownJob +
                                    " nicht gestartet: " + GetParam().why + "!");
}

const std::string controlCharacter = "Steuerzeichen im Auftrag";
const std::string emptyFirstLine = "erste Zeile des Auftrags ist leer";

// The first line end decides the separator. In LfInCrText it is CR, so the LF inside "*.*\n/E" is
// the stray one and the selection is shown with it. Control characters appear as "?" in the
// message. An empty first line shifts every role, so S becomes the root and R the selection, shown
// as "\R".
INSTANTIATE_TEST_SUITE_P(
    Texts, RefusedJob,
    ::testing::Values(
        Refused{"LfInSource", "S\nX\r\nR\r\n*.*\r\n/E\r\n", "S\nX\\*.*"},
        Refused{"CrInRoot", "S\r\nR\rX\r\n*.*\r\n/E\r\n", "S\\*.*"},
        Refused{"LfInArguments", "S\r\nR\r\n*.*\r\n/E\n/MIR\r\n", "S\\*.*"},
        Refused{"LfInCrText", "S\rR\r*.*\n/E\r", "S\\*.*\n/E"},
        Refused{"CrInLastLineWithoutEnd", "S\r\nR\r\n*.*\r\n/E\r", "S\\*.*"},
        Refused{"NulInRoot", "S\r\nR\0junk\r\n*.*\r\n/MIR\r\n"s, "S\\*.*", controlCharacter},
        Refused{"NulAtTheEndOfTheSource", "S\0\r\nR\r\n*.*\r\n\r\n"s, "S?\\*.*", controlCharacter},
        Refused{"EscapeInSelection", "S\r\nR\r\n\x1b[2J*.*\r\n\r\n", "S\\?[2J*.*",
                controlCharacter},
        Refused{"DeleteInArguments", "S\r\nR\r\n*.*\r\n/E\x7f\r\n", "S\\*.*", controlCharacter},
        Refused{"EmptyFirstLine", "\r\nS\r\nR\r\n*.*\r\n/E\r\n", "\\R", emptyFirstLine},
        Refused{"EmptyFirstLineWithLf", "\nS\nR\n*.*\n", "\\R", emptyFirstLine},
        Refused{"TabsOnlyRoot", "S\r\n\t \t\r\n*.*\r\n\r\n", "S\\*.*",
                "kein Zielordner angegeben"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackupRun, JobTextWithoutLineEndsRaisesTheArgumentError) {
    // raised collects each error the block receives. The block also checks that PROCNAME(1) is
    // KOPIEREN, keeps PROCLINE(1), and BREAKs with the error so that guarded's second function
    // runs.
    std::vector<rt::ErrorRef> raised;
    int reportedLine = 0;
    rt::ERRORBLOCK(rt::Value(rt::makeBlock("(B)TEST@0000", [&](const std::vector<rt::Value>& a) {
        raised.push_back(std::static_pointer_cast<rt::ErrorRecord>(a[0].object()));
        EXPECT_EQ(rt::PROCNAME(1), "KOPIEREN");
        reportedLine = rt::PROCLINE(1);
        rt::BREAK(a[0]);
        return rt::NIL;
    })));
    bool broke = false;
    rt::guarded([&] { KOPIEREN(std::string("no line end")); },
                [&](const rt::Value&) { broke = true; });
    // broke shows that the error ended KOPIEREN through BREAK instead of letting it carry on.
    EXPECT_TRUE(broke);
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0]->genCode.number(), rt::gen::ARGUMENT);
    EXPECT_EQ(raised[0]->operation.text(), "+");
    // Line 2, the backslash and the month are joined left to right: the first join fails,
    // before the month is added.
    EXPECT_EQ(rt::VAR2CHAR(raised[0]->args), "{NIL, \"\\\"}");
    // Nothing is started and no dialog shown before the failing expression.
    EXPECT_TRUE(platform->shellCalls.empty());
    EXPECT_TRUE(platform->dialogs.empty());

    // The error shows the line of the failing expression in the program's source (where
    // the source can be read: not always so under an emulator).
    std::ifstream source(DS_SOURCE_DIR "/app/kopieren.cpp");
    // Without the source file the line check is skipped, as the comment above allows.
    if (!source.is_open()) {
        return;
    }
    int number = 0;
    int expressionLine = 0;
    // If the expression text occurs on several lines, the last one found is the one compared.
    for (std::string line; std::getline(source, line);) {
        ++number;
        if (line.find("traced(aText[1]) +") != std::string::npos) {
            expressionLine = number;
        }
    }
    EXPECT_NE(expressionLine, 0);
    EXPECT_EQ(reportedLine, expressionLine);
}

} // namespace
