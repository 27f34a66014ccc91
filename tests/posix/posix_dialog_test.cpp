// The terminal dialogs, answered through string streams.
#include "runtime/posix/terminal_dialogs.hpp"

#include "runtime/platform.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using rt::posix::TerminalDialogs;
namespace mb = rt::mb;

// Bundles answer and output streams with the dialogs that read and write them; in and out are
// declared before dialogs so that they are constructed first, since dialogs is handed references
// to them in the initializer list and would otherwise get streams not yet built.
struct Dialog {
    explicit Dialog(const std::string& answers) : in(answers), dialogs(in, out) {}
    std::istringstream in;
    std::ostringstream out;
    TerminalDialogs dialogs;
};

// Counts how often part occurs in text, overlapping hits included, because each search resumes one
// character after the last hit, not after its end; the tests use it to see how many times a prompt
// or hint was printed.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// One confirmBox case: buttons is an mb button set, style carries the default-button bits (256 for
// the second, 512 for the third) and possibly icon bits, answers is the whole input, and expected
// is the mb result.
struct ConfirmCase {
    const char* what;
    int buttons;
    int style;
    std::string answers;
    int expected;
};

// Lets gtest print a case by its what text instead of a byte dump when a parameter is reported.
void PrintTo(const ConfirmCase& c, std::ostream* os) {
    *os << c.what;
}

class ConfirmBoxAnswers : public testing::TestWithParam<ConfirmCase> {};

TEST_P(ConfirmBoxAnswers, GiveTheButtonsResult) {
    const ConfirmCase& c = GetParam();
    Dialog dialog(c.answers);
    EXPECT_EQ(dialog.dialogs.confirmBox("Frage", "Titel", c.buttons, c.style), c.expected);
}

// Answers are case-insensitive single letters whose meaning depends on the set: "a" is Cancel
// beside Yes/No or OK or Retry, but Abort in the Abort/Retry/Ignore set.
INSTANTIATE_TEST_SUITE_P(
    Letters, ConfirmBoxAnswers,
    testing::Values(ConfirmCase{"j is yes", mb::YESNOCANCEL, 0, "j\n", mb::IDYES},
                    ConfirmCase{"J is yes", mb::YESNOCANCEL, 0, "J\n", mb::IDYES},
                    ConfirmCase{"n is no", mb::YESNOCANCEL, 512, "n\n", mb::IDNO},
                    ConfirmCase{"a is cancel", mb::YESNOCANCEL, 0, "a\n", mb::IDCANCEL},
                    ConfirmCase{"o is ok", mb::OKCANCEL, 0, "o\n", mb::IDOK},
                    ConfirmCase{"a is cancel beside ok", mb::OKCANCEL, 0, "A\n", mb::IDCANCEL},
                    ConfirmCase{"a is abort", mb::ABORTRETRYIGNORE, 0, "a\n", mb::IDABORT},
                    ConfirmCase{"w is retry", mb::ABORTRETRYIGNORE, 0, "w\n", mb::IDRETRY},
                    ConfirmCase{"i is ignore", mb::ABORTRETRYIGNORE, 0, "i\n", mb::IDIGNORE},
                    ConfirmCase{"w is retry beside cancel", mb::RETRYCANCEL, 0, "W\n", mb::IDRETRY},
                    ConfirmCase{"a is cancel beside retry", mb::RETRYCANCEL, 0, "a\n",
                                mb::IDCANCEL},
                    ConfirmCase{"n is no of two", mb::YESNO, 0, "N\n", mb::IDNO}));

// Whole German labels count in any case, and blanks and a CR before the line end are trimmed, so "
// nein \r\n" is No.
INSTANTIATE_TEST_SUITE_P(
    WholeLabels, ConfirmBoxAnswers,
    testing::Values(
        ConfirmCase{"Ja", mb::YESNOCANCEL, 512, "Ja\n", mb::IDYES},
        ConfirmCase{"JA", mb::YESNOCANCEL, 512, "JA\n", mb::IDYES},
        ConfirmCase{"nein", mb::YESNOCANCEL, 0, "nein\n", mb::IDNO},
        ConfirmCase{"aBBrechen", mb::YESNOCANCEL, 0, "aBBrechen\n", mb::IDCANCEL},
        ConfirmCase{"ok", mb::OK, 0, "ok\n", mb::IDOK},
        ConfirmCase{"Ignorieren", mb::ABORTRETRYIGNORE, 0, "Ignorieren\n", mb::IDIGNORE},
        ConfirmCase{"Abbrechen is abort", mb::ABORTRETRYIGNORE, 512, "abbrechen\n", mb::IDABORT},
        ConfirmCase{"wiederholen", mb::RETRYCANCEL, 0, "wiederholen\n", mb::IDRETRY},
        ConfirmCase{"blanks and CR LF around", mb::YESNOCANCEL, 0, "  nein \r\n", mb::IDNO}));

// An empty or blank-only line takes the default button: 256 the second, 512 the third. Icon bits
// do not interfere (48 + 512 still gives the third), and 131120 = 131072 + 48 carries neither 256
// nor 512, so the first. A default beyond the set falls back to the first, and the set value 9
// behaves as the OK box.
INSTANTIATE_TEST_SUITE_P(
    EmptyLinePicksTheDefault, ConfirmBoxAnswers,
    testing::Values(ConfirmCase{"no default: first", mb::YESNOCANCEL, 0, "\n", mb::IDYES},
                    ConfirmCase{"256: second", mb::YESNOCANCEL, 256, "\n", mb::IDNO},
                    ConfirmCase{"512: third", mb::YESNOCANCEL, 512, "\n", mb::IDCANCEL},
                    ConfirmCase{"512 with icon 48", mb::YESNOCANCEL, 48 + 512, "\n", mb::IDCANCEL},
                    ConfirmCase{"icon and high flags", mb::YESNO, 131120, "\n", mb::IDYES},
                    ConfirmCase{"third of two: first", mb::YESNO, 512, "\n", mb::IDYES},
                    ConfirmCase{"256 of abort set", mb::ABORTRETRYIGNORE, 256, "\n", mb::IDRETRY},
                    ConfirmCase{"blanks only", mb::YESNO, 256, "   \n", mb::IDNO},
                    ConfirmCase{"unknown set is OK", 9, 0, "\n", mb::IDOK}));

// At the end of the input the OK box gives OK, a set with Cancel gives Cancel, and other sets give
// their default: Abort/Retry/Ignore with 512 gives Ignore, Yes/No with 256 gives No. A last line
// without a line end is still read as an answer.
INSTANTIATE_TEST_SUITE_P(
    EndOfInput, ConfirmBoxAnswers,
    testing::Values(
        ConfirmCase{"OK box: OK", mb::OK, 0, "", mb::IDOK},
        ConfirmCase{"OK box, 256: OK", mb::OK, 256, "", mb::IDOK},
        ConfirmCase{"OK/Cancel: Cancel", mb::OKCANCEL, 0, "", mb::IDCANCEL},
        ConfirmCase{"Abort set: default first", mb::ABORTRETRYIGNORE, 0, "", mb::IDABORT},
        ConfirmCase{"Abort set: default third", mb::ABORTRETRYIGNORE, 512, "", mb::IDIGNORE},
        ConfirmCase{"Yes/No/Cancel: Cancel", mb::YESNOCANCEL, 0, "", mb::IDCANCEL},
        ConfirmCase{"Yes/No: default first", mb::YESNO, 0, "", mb::IDYES},
        ConfirmCase{"Yes/No: default second", mb::YESNO, 256, "", mb::IDNO},
        ConfirmCase{"Retry/Cancel: Cancel", mb::RETRYCANCEL, 0, "", mb::IDCANCEL},
        ConfirmCase{"after a wrong answer", mb::YESNO, 256, "vielleicht\n", mb::IDNO},
        ConfirmCase{"last line without line end", mb::YESNO, 0, "n", mb::IDNO}));

// A line of only Esc is the Esc key: Cancel where the box has it, OK for the OK box;
// boxes without either ignore it, as on Windows. A key's escape sequence is no Esc.
INSTANTIATE_TEST_SUITE_P(
    EscapeLine, ConfirmBoxAnswers,
    testing::Values(
        ConfirmCase{"Yes/No/Cancel: Cancel", mb::YESNOCANCEL, 0, "\x1b\n", mb::IDCANCEL},
        ConfirmCase{"with blanks and CR LF", mb::YESNOCANCEL, 0, " \x1b \r\n", mb::IDCANCEL},
        ConfirmCase{"OK/Cancel: Cancel", mb::OKCANCEL, 0, "\x1b\n", mb::IDCANCEL},
        ConfirmCase{"Retry/Cancel: Cancel", mb::RETRYCANCEL, 0, "\x1b\n", mb::IDCANCEL},
        ConfirmCase{"OK box: OK", mb::OK, 0, "\x1b\n", mb::IDOK},
        ConfirmCase{"Yes/No asks again", mb::YESNO, 0, "\x1b\nn\n", mb::IDNO},
        ConfirmCase{"Abort set asks again", mb::ABORTRETRYIGNORE, 0, "\x1b\nw\n", mb::IDRETRY},
        ConfirmCase{"arrow key is no Esc", mb::YESNOCANCEL, 0, "\x1b[A\nj\n", mb::IDYES},
        ConfirmCase{"Esc and a letter", mb::YESNOCANCEL, 0, "\x1bj\nn\n", mb::IDNO}));

// Only the first few KiB of a line are kept: a longer line is no answer, however it
// begins or ends, and the next line is read from its start.
INSTANTIATE_TEST_SUITE_P(
    OverlongLine, ConfirmBoxAnswers,
    testing::Values(ConfirmCase{"letter and many blanks", mb::YESNOCANCEL, 0,
                                "j" + std::string(5000, ' ') + "\nn\n", mb::IDNO},
                    ConfirmCase{"blanks only", mb::YESNO, 0, std::string(5000, ' ') + "\nn\n",
                                mb::IDNO},
                    ConfirmCase{"then end of input", mb::YESNOCANCEL, 512, std::string(70000, 'j'),
                                mb::IDCANCEL},
                    ConfirmCase{"just short enough", mb::YESNO, 0,
                                "n" + std::string(TerminalDialogs::maxAnswerLength - 1, ' ') + "\n",
                                mb::IDNO}));

// Anything that is neither a letter nor a label of this set is rejected and asked again: English
// letters, label prefixes such as "nei", letters of other sets, and numbers.
INSTANTIATE_TEST_SUITE_P(
    OtherAnswersAskAgain, ConfirmBoxAnswers,
    testing::Values(ConfirmCase{"word, then letter", mb::YESNOCANCEL, 0, "vielleicht\nn\n",
                                mb::IDNO},
                    ConfirmCase{"English yes", mb::YESNOCANCEL, 512, "yes\ny\nj\n", mb::IDYES},
                    ConfirmCase{"label prefix", mb::YESNOCANCEL, 0, "nei\nabb\nja\n", mb::IDYES},
                    ConfirmCase{"button of another set", mb::YESNO, 0, "a\no\nn\n", mb::IDNO},
                    ConfirmCase{"number", mb::YESNOCANCEL, 0, "1\nj\n", mb::IDYES},
                    ConfirmCase{"Cancel letter without Cancel", mb::ABORTRETRYIGNORE, 512, "c\nw\n",
                                mb::IDRETRY}));

// Style 48 + 512 marks Abbrechen as the default in the button line while the icon bit changes
// nothing shown.
TEST(ConfirmBoxShows, TitleTextAndButtonsWithTheDefaultMarked) {
    Dialog dialog("j\n");
    dialog.dialogs.confirmBox("durchführen mit <JA>",
                              "Datensicherung von C:\\a\\*.*\r\n nach D:\\z", mb::YESNOCANCEL,
                              48 + 512);
    // The CR LF inside the title must come out as a plain LF with no CR left anywhere, and the
    // title must be printed before the question text.
    const std::string shown = dialog.out.str();
    EXPECT_EQ(shown.find('\r'), std::string::npos) << shown;
    EXPECT_NE(shown.find("Datensicherung von C:\\a\\*.*\n nach D:\\z\n"), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("durchführen mit <JA>\n"), std::string::npos) << shown;
    EXPECT_LT(shown.find("nach D:\\z"), shown.find("durchführen"));
    EXPECT_NE(shown.find("[J]a / [N]ein / [A]bbrechen (Eingabetaste = Abbrechen)"),
              std::string::npos)
        << shown;
}

// With style 0 the first button is the default, so each set's line names its first label after
// "Eingabetaste =".
TEST(ConfirmBoxShows, LabelsOfEveryButtonSet) {
    const std::pair<int, const char*> sets[] = {
        {mb::OK, "[O]K (Eingabetaste = OK)"},
        {mb::OKCANCEL, "[O]K / [A]bbrechen (Eingabetaste = OK)"},
        {mb::ABORTRETRYIGNORE, "[A]bbrechen / [W]iederholen / [I]gnorieren (Eingabetaste = "
                               "Abbrechen)"},
        {mb::YESNOCANCEL, "[J]a / [N]ein / [A]bbrechen (Eingabetaste = Ja)"},
        {mb::YESNO, "[J]a / [N]ein (Eingabetaste = Ja)"},
        {mb::RETRYCANCEL, "[W]iederholen / [A]bbrechen (Eingabetaste = Wiederholen)"},
    };
    for (const auto& [buttons, line] : sets) {
        Dialog dialog("\n");
        dialog.dialogs.confirmBox("Text", "", buttons, 0);
        EXPECT_NE(dialog.out.str().find(line), std::string::npos)
            << buttons << ": " << dialog.out.str();
    }
}

// With an empty title the output starts directly with the text, and the lone CR between the words
// is turned into a line break.
TEST(ConfirmBoxShows, NoTitleLineWhenTheTitleIsEmptyAndLoneCrAsLineBreak) {
    Dialog dialog("j\n");
    dialog.dialogs.confirmBox("erste\rzweite", "", mb::YESNO, 0);
    EXPECT_EQ(dialog.out.str().rfind("erste\nzweite\n[J]a", 0), 0u) << dialog.out.str();
}

// "x" and "y" are both rejected before "n", so the button line appears three times and the hint
// twice; the hint follows the prompt's "): " directly because answers are not echoed, and the
// title is printed only once, not again with each repeated prompt.
TEST(ConfirmBoxShows, TheValidKeysAndTheButtonsAgainAfterAWrongAnswer) {
    Dialog dialog("x\ny\nn\n");
    EXPECT_EQ(dialog.dialogs.confirmBox("Text", "Titel", mb::YESNO, 0), mb::IDNO);
    EXPECT_EQ(occurrences(dialog.out.str(), "[J]a / [N]ein"), 3u);
    EXPECT_EQ(occurrences(dialog.out.str(), "): Bitte J oder N eingeben (Eingabetaste = Ja).\n"),
              2u)
        << dialog.out.str();
    EXPECT_EQ(occurrences(dialog.out.str(), "Titel"), 1u);

    // For a set with Cancel the hint also names Esc; the "?" is rejected and the empty line then
    // takes the 512 default.
    Dialog withCancel("?\n\n");
    withCancel.dialogs.confirmBox("Text", "", mb::YESNOCANCEL, 512);
    EXPECT_NE(withCancel.out.str().find(
                  "Bitte J, N oder A eingeben (Eingabetaste = Abbrechen, Esc = Abbrechen).\n"),
              std::string::npos)
        << withCancel.out.str();
}

// The lone byte 0xFC is not valid UTF-8, so in both title and text it must come out as the three
// bytes of U+FFFD and never raw.
TEST(ConfirmBoxShows, BytesThatAreNotUtf8AsReplacementCharacters) {
    Dialog dialog("j\n");
    dialog.dialogs.confirmBox("Quelle C:\\B\xFCro", "von C:\\B\xFCro", mb::YESNO, 0);
    EXPECT_EQ(occurrences(dialog.out.str(), "C:\\B\xEF\xBF\xBDro"), 2u) << dialog.out.str();
    EXPECT_EQ(dialog.out.str().find('\xFC'), std::string::npos);
}

// Each box takes exactly one line, so the third box finds the end of the input and, being Yes/No
// with 256, gives No as in the EndOfInput cases.
TEST(ConfirmBoxReads, OneLinePerBoxSoTheNextBoxGetsTheNextLine) {
    Dialog dialog("n\nj\n");
    EXPECT_EQ(dialog.dialogs.confirmBox("1", "", mb::YESNO, 0), mb::IDNO);
    EXPECT_EQ(dialog.dialogs.confirmBox("2", "", mb::YESNO, 0), mb::IDYES);
    EXPECT_EQ(dialog.dialogs.confirmBox("3", "", mb::YESNO, 256), mb::IDNO);
}

// The third constructor argument turns on echo: each read answer is written after its prompt
// without the CR, followed by a line end; the message box's empty line is echoed as nothing before
// its line end.
TEST(DialogAnswers, AreEchoedWhenAsked) {
    std::istringstream in("x\r\nn\n\n");
    std::ostringstream out;
    TerminalDialogs dialogs(in, out, true);
    EXPECT_EQ(dialogs.confirmBox("Text", "", mb::YESNO, 0), mb::IDNO);
    dialogs.messageBox("Fertig");
    EXPECT_EQ(out.str(), "Text\n[J]a / [N]ein (Eingabetaste = Ja): x\n"
                         "Bitte J oder N eingeben (Eingabetaste = Ja).\n"
                         "[J]a / [N]ein (Eingabetaste = Ja): n\n"
                         "Fertig\n(Weiter mit der Eingabetaste) \n");
}

// An Esc line on a Yes/No box is echoed as "<Esc>" and asked again; the 10000-character line is
// echoed as empty and rejected; then "j" gives Yes.
TEST(DialogAnswers, EchoNamesEscAndDropsAnOverlongLine) {
    std::istringstream in("\x1b\n" + std::string(10000, 'x') + "\nj\n");
    std::ostringstream out;
    TerminalDialogs dialogs(in, out, true);
    EXPECT_EQ(dialogs.confirmBox("Text", "", mb::YESNO, 0), mb::IDYES);
    EXPECT_EQ(out.str(), "Text\n[J]a / [N]ein (Eingabetaste = Ja): <Esc>\n"
                         "Bitte J oder N eingeben (Eingabetaste = Ja).\n"
                         "[J]a / [N]ein (Eingabetaste = Ja): \n"
                         "Bitte J oder N eingeben (Eingabetaste = Ja).\n"
                         "[J]a / [N]ein (Eingabetaste = Ja): j\n");
}

// The message box consumes exactly the line "weiter", so the following confirmBox reads "n"; the
// prompt stays without a line end when a line was read and echo is off.
TEST(MessageBox, ShowsTheTextWithAPromptAndConsumesOneLine) {
    Dialog dialog("weiter\nn\n");
    dialog.dialogs.messageBox("Hallo\r\nWelt");
    EXPECT_EQ(dialog.out.str(), "Hallo\nWelt\n(Weiter mit der Eingabetaste) ");
    EXPECT_EQ(dialog.dialogs.confirmBox("?", "", mb::YESNO, 0), mb::IDNO);
}

// At the end of the input each message box returns at once and writes a line end after its prompt,
// so the next output starts on its own line.
TEST(MessageBox, ContinuesAtTheEndOfInput) {
    Dialog dialog("");
    dialog.dialogs.messageBox("Ende");
    dialog.dialogs.messageBox("noch einmal");
    EXPECT_EQ(dialog.out.str(), "Ende\n(Weiter mit der Eingabetaste) \n"
                                "noch einmal\n(Weiter mit der Eingabetaste) \n");
}

// Input that never ends a line (< /dev/zero): read and dropped up to a bound, then the end
// of the input for this and every later dialog.
class EndlessBytes : public std::streambuf {
  public:
    // Bytes handed out so far, counted a whole chunk at a time.
    std::size_t taken = 0;

  protected:
    // Refills the get area with the same 4096 zero bytes each time and never reports the end, so a
    // reader looking for a line end would read forever without a bound.
    int_type underflow() override {
        setg(chunk_, chunk_, chunk_ + sizeof chunk_);
        taken += sizeof chunk_;
        return traits_type::to_int_type(chunk_[0]);
    }

  private:
    char chunk_[4096] = {};
};

// The first box must stop reading within maxLineBytes plus one chunk and answer as at the end of
// the input. The later alert must report no answer possible, and the message box must read nothing
// more, which the unchanged taken count shows: the end is remembered for every later dialog.
TEST(EndlessLine, CountsAsTheEndOfTheInputAfterABoundedRead) {
    EndlessBytes zeros;
    std::istream in(&zeros);
    std::ostringstream out;
    TerminalDialogs dialogs(in, out);
    EXPECT_EQ(dialogs.confirmBox("?", "", mb::YESNOCANCEL, 512), mb::IDCANCEL);
    const std::size_t taken = zeros.taken;
    EXPECT_LE(taken, TerminalDialogs::maxLineBytes + 4096);
    bool noAnswer = false;
    EXPECT_EQ(dialogs.alert("Fehler", {"Abbruch", "Weiter"}, &noAnswer), 0);
    EXPECT_TRUE(noAnswer);
    dialogs.messageBox("Ende");
    EXPECT_EQ(zeros.taken, taken);
}

// Three times maxWrongAnswers rejected lines make the box give Cancel as at the end of the input,
// without ever reaching the "j"; the alert afterwards also gets no choice and returns 0.
TEST(EndlessWrongAnswers, CountAsTheEndOfTheInput) {
    std::string lines;
    for (std::size_t i = 0; i < 3 * TerminalDialogs::maxWrongAnswers; ++i) {
        lines += "x\n";
    }
    Dialog dialog(lines + "j\n");
    EXPECT_EQ(dialog.dialogs.confirmBox("?", "", mb::YESNOCANCEL, 0), mb::IDCANCEL);
    EXPECT_EQ(dialog.dialogs.alert("Fehler", {"Abbruch"}, nullptr), 0);
    // A person's few wrong answers are asked again as before.
    Dialog person("x\nx\nj\n");
    EXPECT_EQ(person.dialogs.confirmBox("?", "", mb::YESNOCANCEL, 0), mb::IDYES);
}

// An alert case: expected is the chosen option counted from 1, or 0 for no choice; inputEnded is
// the flag expected when the input ran out.
struct AlertCase {
    const char* what;
    std::string answers;
    int expected;
    bool inputEnded = false;
};

void PrintTo(const AlertCase& c, std::ostream* os) {
    *os << c.what;
}

class AlertAnswers : public testing::TestWithParam<AlertCase> {};

// The flag must be set exactly when the input ended, which tells an Esc close, also 0, from input
// that ran out.
TEST_P(AlertAnswers, GiveTheChoice) {
    const AlertCase& c = GetParam();
    Dialog dialog(c.answers);
    bool noAnswerPossible = false;
    EXPECT_EQ(dialog.dialogs.alert("Fehler;Datei fehlt", {"Wiederholen", "Abbrechen", "Beenden"},
                                   &noAnswerPossible),
              c.expected);
    EXPECT_EQ(noAnswerPossible, c.inputEnded);
}

// Alert takes a number within 1..n or a whole option text in any case; 0, numbers beyond the last,
// an overflowing number and an empty line are asked again; a first letter alone is no answer, so
// "a" then the end gives 0 with the flag set.
INSTANTIATE_TEST_SUITE_P(
    Alert, AlertAnswers,
    testing::Values(AlertCase{"number 1", "1\n", 1}, AlertCase{"number 3", "3\n", 3},
                    AlertCase{"number with blanks", " 2 \r\n", 2},
                    AlertCase{"text", "Abbrechen\n", 2},
                    AlertCase{"text in other case", "bEENDEN\n", 3},
                    AlertCase{"zero, then number", "0\n2\n", 2},
                    AlertCase{"beyond the last, then text", "4\nwiederholen\n", 1},
                    AlertCase{"huge number, then number", "99999999999999999999\n3\n", 3},
                    AlertCase{"empty line asks again", "\n1\n", 1},
                    AlertCase{"first letter is no answer", "a\n", 0, true},
                    AlertCase{"end of input", "", 0, true},
                    AlertCase{"wrong answers, then end", "x\n-1\n", 0, true},
                    AlertCase{"Esc closes without a choice", " \x1b\r\n", 0, false},
                    AlertCase{"overlong line, then number", "1" + std::string(5000, ' ') + "\n3\n",
                              3}));

// The output must begin with the two text lines, a blank line, and the options numbered from 1
// with two leading blanks, followed somewhere by the range prompt.
TEST(Alert, ShowsTheTextLineByLineAndTheOptionsNumbered) {
    Dialog dialog("1\n");
    dialog.dialogs.alert("Erste Zeile;Zweite Zeile;", {"Wiederholen", "Beenden"}, nullptr);
    const std::string shown = dialog.out.str();
    EXPECT_EQ(shown.rfind("Erste Zeile\nZweite Zeile\n\n  1) Wiederholen\n  2) Beenden\n", 0), 0u)
        << shown;
    EXPECT_NE(shown.find("Auswahl (1-2): "), std::string::npos) << shown;
}

// After "7" the hint names the valid range and Esc, and the prompt is repeated before "2" is
// taken.
TEST(Alert, NamesTheValidKeysAfterAWrongAnswer) {
    Dialog dialog("7\n2\n");
    EXPECT_EQ(dialog.dialogs.alert("Text", {"Wiederholen", "Beenden"}, nullptr), 2);
    EXPECT_NE(dialog.out.str().find(
                  "Auswahl (1-2): Bitte eine Zahl von 1 bis 2 eingeben (Esc = ohne Auswahl).\n"
                  "Auswahl (1-2): "),
              std::string::npos)
        << dialog.out.str();
}

// A null flag pointer is accepted; running out of input still returns 0.
TEST(Alert, EndOfInputWithoutAFlagToSet) {
    Dialog dialog("");
    EXPECT_EQ(dialog.dialogs.alert("Text", {"OK"}, nullptr), 0);
}

// An empty option list is shown as a single "OK" option, so "1" chooses it.
TEST(Alert, WithoutOptionsOffersOK) {
    Dialog dialog("1\n");
    EXPECT_EQ(dialog.dialogs.alert("Text", {}, nullptr), 1);
    EXPECT_NE(dialog.out.str().find("1) OK"), std::string::npos);
}

} // namespace
