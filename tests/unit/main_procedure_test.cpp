// MAIN through the scripted platform: the job file's name, the exclusive-open test and
// the jobs it runs.
#include "tests/support/program_fixture.hpp"

namespace {

using test::ProgramTest;

// Builds one job as the four lines the job file gives it: the source folder, the target root R,
// the file selection *.* and an empty line for further arguments, each ended by CR LF; job("Q") is
// 13 bytes and job("Q2") 14.
std::string job(const std::string& source) {
    return source + "\r\nR\r\n*.*\r\n\r\n";
}

class MainProcedure : public ProgramTest {
  protected:
    // Every test in this fixture starts from the same platform date and with the folder R/202611
    // already under the test folder, R being the target root each job names.
    void SetUp() override {
        ProgramTest::SetUp();
        platform->setDate(2026, 12, 8);
        std::filesystem::create_directories(folder() / "R" / "202611");
    }
    // The sources of the copies started, in order.
    std::vector<std::string> copiedSources() const {
        // Only shell calls with a program count as copies; the source of each is the text of its
        // parameters before the first blank, so a source containing a blank would show cut short
        // here.
        std::vector<std::string> sources;
        for (const auto& call : platform->shellCalls) {
            if (!call.program.empty()) {
                sources.push_back(call.parameters.substr(0, call.parameters.find(' ')));
            }
        }
        return sources;
    }
};

struct Name {
    const char* program;
    const char* jobFile;
};

class JobFileName : public MainProcedure, public ::testing::WithParamInterface<Name> {};

// Only the expected name holds a job, so the single copy of Q shows that MAIN found the file from
// the program's path; the one answer 6 lets that job start.
TEST_P(JobFileName, IsTheProgramNameWithTxt) {
    platform->exePath = std::string("/opt/x/") + GetParam().program;
    writeFile(GetParam().jobFile, job("Q"));
    platform->confirmAnswers = {6};
    MAIN();
    EXPECT_EQ(copiedSources(), std::vector<std::string>{"Q"});
}

INSTANTIATE_TEST_SUITE_P(Names, JobFileName,
                         ::testing::Values(Name{"datensicherung.exe", "datensicherung.txt"},
                                           Name{"DatenSicherung.EXE", "DatenSicherung.txt"},
                                           Name{"datensicherung", "datensicherung.txt"},
                                           Name{"sicher.ung", "sicher.txt"},
                                           Name{"v1.2", "v1.2.txt"}));

// A job file that does not exist and one held open elsewhere both give the same single message
// box; in the held case nothing is started, so MAIN stops before running any job.
TEST_F(MainProcedure, RefusesWhenTheJobFileIsMissingOrInUse) {
    const std::string refusal = "Es ist bereits ein SicherungsJob offen!\r\n"
                                "Bitte zuerst schließen, dann nochmal versuchen!";
    MAIN();
    ASSERT_EQ(platform->dialogs.size(), 1u);
    EXPECT_EQ(platform->dialogs[0].kind, "msgbox");
    EXPECT_EQ(platform->dialogs[0].text, refusal);

    // Cleared so that the second run's dialogs are counted from zero.
    platform->dialogs.clear();
    writeFile("datensicherung.txt", job("Q"));
    platform->heldElsewhere = {"datensicherung.txt"};
    MAIN();
    ASSERT_EQ(platform->dialogs.size(), 1u);
    EXPECT_EQ(platform->dialogs[0].text, refusal);
    EXPECT_TRUE(platform->shellCalls.empty());
}

// Four headers close three sections, each running up to the next header, with [4] ending the
// third; the answers are used in order, so the 7 given for Q2 leaves it uncopied while Q3 still
// gets its own confirmation and runs.
TEST_F(MainProcedure, RunsSectionsInOrderAndACancelDoesNotStopTheNext) {
    writeFile("datensicherung.txt",
              "[1]\r\n" + job("Q1") + "[2]\r\n" + job("Q2") + "[3]\r\n" + job("Q3") + "[4]\r\n");
    platform->confirmAnswers = {6, 7, 6};
    MAIN();
    EXPECT_EQ(copiedSources(), (std::vector<std::string>{"Q1", "Q3"}));
    EXPECT_EQ(platform->dialogsOf("confirm").size(), 3u);
}

// Without any header the whole file is one job, and blanks before its source line and after its
// last line do not stop it.
TEST_F(MainProcedure, SingleJobAndBlanksAroundTheList) {
    writeFile("datensicherung.txt", "   " + job("Q") + "   ");
    platform->confirmAnswers = {6};
    MAIN();
    EXPECT_EQ(copiedSources(), std::vector<std::string>{"Q"});
}

// The three UTF-8 byte-order mark bytes are passed over, so [1] still counts as the first line of
// the file.
TEST_F(MainProcedure, AByteOrderMarkBeforeTheFirstHeaderIsNotText) {
    writeFile("datensicherung.txt", "\xEF\xBB\xBF[1]\r\n" + job("Q1") + "[2]\r\n");
    platform->confirmAnswers = {6};
    MAIN();
    EXPECT_EQ(copiedSources(), std::vector<std::string>{"Q1"});
}

TEST_F(MainProcedure, OnlyTheFirst3000BytesCount) {
    std::string list = "[1]\r\n" + job("Q1");
    // The filler brings the list to 2990 bytes: 18 for [1] with its job, 2970 x and a line end;
    // [2] then ends at byte 2995 and its job at 3009, so only "Q2", CR LF and "R" of it lie within
    // the 3000 bytes read.
    list += std::string(3000 - list.size() - 12, 'x') + "\r\n";
    list += "[2]\r\n" + job("Q2") + "[3]\r\n"; // section 2 crosses byte 3000
    writeFile("datensicherung.txt", list);
    // Two answers are offered so that a missing answer cannot be what keeps Q2 from starting; the
    // copy list shows it still does not start.
    platform->confirmAnswers = {6, 6};
    MAIN();
    // Section 2 has no closing header within the bytes read, so it does not run.
    EXPECT_EQ(copiedSources(), std::vector<std::string>{"Q1"});
    // The second message box names Q2 with nothing after its backslash, since the selection line
    // lies beyond the bytes read.
    const auto messages = platform->dialogsOf("msgbox");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].text,
              "Datensicherung von Q2\\ nicht gestartet: Auftrag nach 3000 Bytes abgeschnitten!");
}

// Jobs that are not run for the shape of the list or of their lines: each is named with
// its reason, the others run.
struct NotRun {
    const char* name;
    std::string content;               // the job file
    std::vector<std::string> copied;   // the sources copied, in order
    std::vector<std::string> refusals; // the messages of the jobs not run
};

class JobsNotRun : public MainProcedure, public ::testing::WithParamInterface<NotRun> {};

// Three answers 6 let every job that passes the checks start; message boxes containing "erledigt"
// are left out, so what remains is only the refusals, compared in the order they were shown.
TEST_P(JobsNotRun, AreNamedWithTheirReason) {
    writeFile("datensicherung.txt", GetParam().content);
    platform->confirmAnswers = {6, 6, 6};
    MAIN();
    EXPECT_EQ(copiedSources(), GetParam().copied);
    std::vector<std::string> refusals;
    for (const auto& message : platform->dialogsOf("msgbox")) {
        if (message.text.find("erledigt") == std::string::npos) {
            refusals.push_back(message.text);
        }
    }
    EXPECT_EQ(refusals, GetParam().refusals);
}

// Shared by every expected refusal text, between the job's name and its reason.
const std::string notRun = "nicht gestartet: ";

// A gap costs two jobs: section [2] is refused because [4] follows it, and [4] because [3] was
// due, even though [5] closes it. A header inside a line refuses its own section, yet the real [2]
// line still starts the next. Text after the last closing header is no job and gives no message,
// even when the 3000-byte limit cuts it. A quote is refused in the source, target root and
// selection lines but not in the arguments line, and an unreadable character shows as ? in the
// refusal.
INSTANTIATE_TEST_SUITE_P(
    Lists, JobsNotRun,
    ::testing::Values(
        NotRun{"HeaderAfterAComment",
               "; Sicherungen\r\n[1]\r\n" + job("Q") + "[2]\r\n",
               {},
               {"Datensicherung " + notRun + "Kopfzeile [1] nicht am Anfang der Auftragsdatei!"}},
        NotRun{"FirstSectionDeleted",
               "[2]\r\n" + job("Q2") + "[3]\r\n",
               {},
               {"Datensicherung " + notRun +
                "Kopfzeile [2] im Auftrag, aber keine Kopfzeile [1] am Anfang der Auftragsdatei!"}},
        NotRun{"Gap",
               "[1]\r\n" + job("Q1") + "[2]\r\n" + job("Q2") + "[4]\r\n" + job("Q4") + "[5]\r\n",
               {"Q1"},
               {"Datensicherung von Q2\\*.* (Abschnitt [2]) " + notRun +
                    "auf den Abschnitt folgt die Kopfzeile [4] statt der nächsten!",
                "Datensicherung von Q4\\*.* (Abschnitt [4]) " + notRun +
                    "Abschnittsnummer außer der Reihe, an dieser Stelle erwartet: [3]!"}},
        NotRun{"ClosingHeaderMissing",
               "[1]\r\n" + job("Q1") + "[2]\r\n" + job("Q2"),
               {"Q1"},
               {"Datensicherung von Q2\\*.* (Abschnitt [2]) " + notRun +
                "keine Kopfzeile [3] nach dem Abschnitt!"}},
        NotRun{"NextHeaderInsideAFolder",
               "[1]\r\nz1[2]x\r\nR\r\n*.*\r\n\r\n[2]\r\n" + job("Q2") + "[3]\r\n",
               {"Q2"},
               {"Datensicherung von z1[2]x\\*.* (Abschnitt [1]) " + notRun +
                "Kopfzeile [2] mitten in einer Zeile des Abschnitts!"}},
        NotRun{"NotesAfterTheClosingHeader",
               "[1]\r\n" + job("Q1") + "[2]\r\nNotizen: Band am Freitag wechseln\r\n",
               {"Q1"},
               {}},
        NotRun{"NotesAfterTheClosingHeaderCutByTheLimit",
               "[1]\r\n" + job("Q1") + "[2]\r\n" + std::string(4000, ';') + "\r\n; Ende\r\n",
               {"Q1"},
               {}},
        NotRun{"QuoteInTheSource",
               "[1]\r\nsrc victim /MIR /XF \"\r\nR\r\n*.*\r\n\r\n[2]\r\n" + job("Q2") + "[3]\r\n",
               {"Q2"},
               {"Datensicherung von src victim /MIR /XF \"\\*.* " + notRun +
                "Anführungszeichen in einem Ordner oder in der Dateiauswahl!"}},
        NotRun{"QuoteInTheTargetRoot",
               "Q\r\nR\" /\" x\r\n*.*\r\n\r\n",
               {},
               {"Datensicherung von Q\\*.* " + notRun +
                "Anführungszeichen in einem Ordner oder in der Dateiauswahl!"}},
        NotRun{"QuoteInTheSelection",
               "Q\r\nR\r\n*.* \"x\r\n\r\n",
               {},
               {"Datensicherung von Q\\*.* \"x " + notRun +
                "Anführungszeichen in einem Ordner oder in der Dateiauswahl!"}},
        NotRun{"QuoteInTheArgumentsRuns", "Q\r\nR\r\n*.*\r\n/XD \"Alte Daten\"\r\n", {"Q"}, {}},
        // A code page 850 file: "Büro" is B 0x81 r o. Read by the Windows rule the 0x81 is
        // a C1 control; kept as bytes it is not UTF-8. Either way the job is refused.
        NotRun{"CodePage850Bytes",
               "[1]\r\nQ\r\nR\\B\x81ro\r\n*.*\r\n\r\n[2]\r\n" + job("Q2") + "[3]\r\n",
               {"Q2"},
               {"Datensicherung von Q\\*.* " + notRun +
                "unlesbare Zeichen im Auftrag, die Auftragsdatei ist nicht in der erwarteten "
                "Kodierung gespeichert!"}},
        NotRun{"C1ControlCharacter",
               "Q\xC2\x81\r\nR\r\n*.*\r\n\r\n",
               {},
               {"Datensicherung von Q?\\*.* " + notRun +
                "unlesbare Zeichen im Auftrag, die Auftragsdatei ist nicht in der erwarteten "
                "Kodierung gespeichert!"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A single job without headers, given by the length of its target root line and the blanks after
// it, together with whether it is expected to start.
struct Cut {
    const char* name;
    std::size_t rootLength;  // of the target root folder line
    std::size_t blanksAfter; // after the four lines
    bool runs;
};

class SingleJobAtTheLimit : public MainProcedure, public ::testing::WithParamInterface<Cut> {};

// A single job whose target root runs past byte 3000: cut inside its lines it would make
// and fill a folder the job never named.
TEST_P(SingleJobAtTheLimit, RunsOnlyWhenItsFourLinesEndWithinTheBytesRead) {
    // The root grows in 10-byte pieces: for 3100 it becomes 3101 bytes and crosses byte 3000
    // inside the root line; for 2900 it is 2901 bytes and the whole job ends at byte 2913, so 500
    // blanks after it only move the cut into the blanks.
    std::string root = "R";
    while (root.size() < GetParam().rootLength) {
        root += "\\abcdefghi";
    }
    writeFile("datensicherung.txt",
              "Q\r\n" + root + "\r\n*.*\r\n\r\n" + std::string(GetParam().blanksAfter, ' '));
    platform->confirmAnswers = {6};
    MAIN();
    EXPECT_EQ(copiedSources().size(), GetParam().runs ? 1u : 0u);
    // A refused job makes no shell call and shows just one dialog, so no confirmation is asked
    // before the refusal.
    if (!GetParam().runs) {
        EXPECT_TRUE(platform->shellCalls.empty()) << "no folder made";
        ASSERT_EQ(platform->dialogs.size(), 1u);
        EXPECT_EQ(platform->dialogs[0].text,
                  "Datensicherung von Q\\ nicht gestartet: Auftrag nach 3000 Bytes abgeschnitten!");
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, SingleJobAtTheLimit,
                         ::testing::Values(Cut{"CutInTheTargetRoot", 3100, 0, false},
                                           Cut{"FourLinesWithinThe3000Bytes", 2900, 0, true},
                                           Cut{"CutInTheBlanksAfterTheFourLines", 2900, 500, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Text after [1] refuses section 1, while [2] followed only by a blank and a tab is still a plain
// header; the single answer 6 goes to Q2, and the refusal is the first of the two message boxes.
TEST_F(MainProcedure, AHeaderLineWithMoreTextRefusesItsJobAndTheNextRuns) {
    writeFile("datensicherung.txt",
              "[1]\tQ0\r\n" + job("Q1") + "[2] \t\r\n" + job("Q2") + "[3]\r\n");
    platform->confirmAnswers = {6};
    MAIN();
    EXPECT_EQ(copiedSources(), std::vector<std::string>{"Q2"});
    const auto messages = platform->dialogsOf("msgbox");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "Datensicherung von Q1\\*.* nicht gestartet: weiterer Text in der "
                                "Kopfzeile des Abschnitts!");
}

} // namespace
