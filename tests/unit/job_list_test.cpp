#include "app/job_list.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// Shown by the test framework when a job differs.
void PrintTo(const ListedJob& job, std::ostream* os) {
    *os << ::testing::PrintToString(job.text) << " refusal " << static_cast<int>(job.refusal)
        << " section " << job.section << " header " << job.header;
}

namespace {

// A job that runs, and one that is refused for the reason given.
ListedJob runs(const std::string& text) {
    return {text, Refusal::none};
}
ListedJob refused(const std::string& text, Refusal reason) {
    return {text, reason};
}
// A section refused for its place in the list: its number and the header named.
ListedJob refusedSection(const std::string& text, Refusal reason, const std::string& section,
                         const std::string& header) {
    return {text, reason, section, header};
}

struct Case {
    const char* name;
    std::string jobList;
    std::vector<ListedJob> jobs;
    bool cut = false; // the job file is longer than the list
};

const std::string J1 = "C:\\Daten\r\nD:\\Sich\r\n*.*\r\n/E\r\n";
const std::string J2 = "C:\\Mail\r\nD:\\Sich2\r\n*.pst\r\n/R:1\r\n";
const std::string J3 = "C:\\X\r\nD:\\Y\r\n*.*\r\n\r\n";

class JobList : public ::testing::TestWithParam<Case> {};

TEST_P(JobList, SplitsIntoJobTexts) {
    EXPECT_EQ(jobTexts(GetParam().jobList, GetParam().cut), GetParam().jobs);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, JobList,
    ::testing::Values(
        Case{"SingleJobWithoutHeader", J1, {runs(J1)}},
        Case{"EmptyListIsOneEmptyJob", "", {runs("")}},
        Case{"TwoSectionsWithClosingHeader",
             "[1]\r\n" + J1 + "[2]\r\n" + J2 + "[3]\r\n",
             {runs(J1), runs(J2)}},
        Case{"ThreeSectionsInOrder",
             "[1]\r\n" + J1 + "[2]\r\n" + J2 + "[3]\r\n" + J3 + "[4]\r\n",
             {runs(J1), runs(J2), runs(J3)}},
        Case{"HeaderLaterInTheFileRunsNothing",
             "; Kommentar\r\n[1]\r\n" + J1 + "[2]\r\n",
             {refused("", Refusal::firstHeaderLater)}},
        Case{"ListOfOnlyTheFirstHeaderRunsNothing", "[1]\r\n", {}},
        Case{"ShortListAfterFirstHeaderRunsNothing", "[1]\r\nabcdef", {}},
        // Every section that is not run is listed, with the header that is missing, found
        // instead or expected.
        Case{"ClosingHeaderMissing",
             "[1]\r\n" + J1 + "[2]\r\n" + J2,
             {runs(J1), refusedSection(J2, Refusal::noNextHeader, "2", "[3]")}},
        Case{"OnlySectionWithoutClosingHeader",
             "[1]\r\n" + J1,
             {refusedSection(J1, Refusal::noNextHeader, "1", "[2]")}},
        Case{"GapInTheNumbers",
             "[1]\r\n" + J1 + "[3]\r\n" + J2 + "[4]\r\n",
             {refusedSection(J1, Refusal::wrongNextHeader, "1", "[3]"),
              refusedSection(J2, Refusal::outOfOrder, "3", "[2]")}},
        Case{"GapAfterTheFirstSectionKeepsIt",
             "[1]\r\n" + J1 + "[2]\r\n" + J2 + "[4]\r\n" + J3 + "[5]\r\n",
             {runs(J1), refusedSection(J2, Refusal::wrongNextHeader, "2", "[4]"),
              refusedSection(J3, Refusal::outOfOrder, "4", "[3]")}},
        Case{"DoubledNumber",
             "[1]\r\n" + J1 + "[2]\r\n" + J2 + "[2]\r\n" + J3 + "[3]\r\n",
             {runs(J1), refusedSection(J2, Refusal::wrongNextHeader, "2", "[2]"),
              refusedSection(J3, Refusal::outOfOrder, "2", "[3]")}},
        Case{"ClosingHeaderWithTheWrongNumber",
             "[1]\r\n" + J1 + "[2]\r\n" + J2 + "[4]\r\n",
             {runs(J1), refusedSection(J2, Refusal::wrongNextHeader, "2", "[4]")}},
        // The next header inside a line: the old reading cut the folder there.
        Case{"NextHeaderInsideALine",
             "[1]\r\nC:\\z1[2]x\r\nD:\\t\r\n*.*\r\n\r\n[2]\r\n" + J2 + "[3]\r\n",
             {refusedSection("C:\\z1[2]x\r\nD:\\t\r\n*.*\r\n\r\n", Refusal::endInsideLine, "1",
                             "[2]"),
              runs(J2)}},
        Case{"NextHeaderInsideALineAndNoHeaderLine",
             "[1]\r\nC:\\z1[2]x\r\nD:\\t\r\n*.*\r\n\r\n",
             {refusedSection("C:\\z1[2]x\r\nD:\\t\r\n*.*\r\n\r\n", Refusal::noNextHeader, "1",
                             "[2]")}},
        Case{"OtherNumbersInsideALineAreText",
             "[1]\r\nC:\\Fotos[7]\r\nD:\\t\r\n*.*\r\n\r\n[2]\r\n",
             {runs("C:\\Fotos[7]\r\nD:\\t\r\n*.*\r\n\r\n")}},
        // Text after the closing header: notes (one line, or more than four lines with
        // text) are no job; the shape of a job is the last section without its header.
        Case{"OneLineOfNotesAfterTheClosingHeader",
             "[1]\r\n" + J1 + "[2]\r\nStand Dezember, Band am Freitag wechseln\r\n",
             {runs(J1)}},
        Case{"ManyLinesOfNotesAfterTheClosingHeader",
             "[1]\r\n" + J1 + "[2]\r\n; a\r\n; b\r\n; c\r\n; d\r\n; e\r\n",
             {runs(J1)}},
        Case{"NotesCutByTheLimitAreNoJob",
             "[1]\r\n" + J1 + "[2]\r\n; a\r\n; b\r\n; c\r\n; d\r\n; e",
             {runs(J1)},
             true},
        Case{"NotesInOneLongLineCutByTheLimit",
             "[1]\r\n" + J1 + "[2]\r\n" + std::string(200, 'x'),
             {runs(J1)},
             true},
        // A single job whose lines hold a header: the file lost its "[1]" section.
        Case{"FileStartingWithTheSecondHeader",
             "[2]\r\n" + J2 + "[3]\r\n",
             {refusedSection("[2]\r\n" + J2 + "[3]\r\n", Refusal::headerInJob, "", "[2]")}},
        Case{"HeaderAsThirdLineOfASingleJob",
             "C:\\A\r\nD:\\B\r\n[12] alt\r\n/E\r\n",
             {refusedSection("C:\\A\r\nD:\\B\r\n[12] alt\r\n/E\r\n", Refusal::headerInJob, "",
                             "[12]")}},
        Case{"HeaderTextInsideASingleJobsLineIsText",
             "C:\\Fotos[2]\r\nD:\\B\r\n*.*\r\n\r\n",
             {runs("C:\\Fotos[2]\r\nD:\\B\r\n*.*\r\n\r\n")}},
        Case{"HeaderWithLineFeedOnly", "[1]\n" + J1 + "[2]\n", {runs(J1)}},
        Case{"HeaderWithCarriageReturnOnly", "[1]\r" + J1 + "[2]\r", {runs(J1)}},
        Case{"ClosingHeaderWithoutLineEnd", "[1]\r\n" + J1 + "[2]", {runs(J1)}},
        // The job text starts after the header line's end, whatever blanks stand before it.
        Case{"BlanksAndTabsAfterTheHeader",
             "[1] \t \r\n" + J1 + "[2]\t\r\n" + J2 + "[3]\r\n",
             {runs(J1), runs(J2)}},
        // Anything else on a header line refuses that section only.
        Case{"TextAfterTheHeaderRefusesThatSection",
             "[1] alt\r\n" + J1 + "[2]\r\n" + J2 + "[3]\r\n",
             {refused(J1, Refusal::headerLine), runs(J2)}},
        Case{"TextAfterABlankAndTabAfterTheHeader",
             "[1]\r\n" + J1 + "[2] \tx \r\n" + J2 + "[3]\r\n",
             {runs(J1), refused(J2, Refusal::headerLine)}},
        Case{"HeaderLineRunningIntoTheNextHeader",
             "[1] [2]\r\n" + J2 + "[3]\r\n",
             {refusedSection(J2, Refusal::wrongNextHeader, "1", "[3]")}},
        Case{"HeaderFollowedByTheJobWithoutLineEnd",
             "[1]C:\\Daten\r\nD:\\S\r\n*.*\r\n\r\n[2]\r\n",
             {refused("D:\\S\r\n*.*\r\n\r\n", Refusal::headerLine)}},
        // The 3000-byte limit: a single job is refused when the cut falls inside its four
        // lines, and a section whose closing header was cut off is refused (not left out).
        Case{"CutInsideTheSingleJobsLines",
             "C:\\Daten\r\nD:\\Sich",
             {refused("C:\\Daten\r\nD:\\Sich", Refusal::cut)},
             true},
        Case{"CutInsideTheSingleJobsLastLine",
             "C:\\Daten\r\nD:\\Sich\r\n*.*\r\n/E /R:",
             {refused("C:\\Daten\r\nD:\\Sich\r\n*.*\r\n/E /R:", Refusal::cut)},
             true},
        Case{"CutAfterTheSingleJobsFourLines", J1 + "Rest", {runs(J1 + "Rest")}, true},
        Case{"CutSectionIsRefused",
             "[1]\r\n" + J1 + "[2]\r\nC:\\Mail\r\nD:\\Si",
             {runs(J1), refused("C:\\Mail\r\nD:\\Si", Refusal::cut)},
             true},
        Case{"ShortSingleJobIsNotCut", "C:\\Daten\r\nD:\\Sich", {runs("C:\\Daten\r\nD:\\Sich")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JobListSections, TwoDigitSectionsStartRightAfterTheirHeaderLine) {
    std::string list;
    std::vector<ListedJob> expected;
    for (int n = 1; n <= 11; ++n) {
        const std::string job = "C:\\Q" + std::to_string(n) + "\r\nD:\\Z\r\n*.*\r\n\r\n";
        list += "[" + std::to_string(n) + "]\r\n" + job;
        expected.push_back(runs(job));
    }
    list += "[12]\r\n";
    EXPECT_EQ(jobTexts(list), expected);
}

} // namespace
