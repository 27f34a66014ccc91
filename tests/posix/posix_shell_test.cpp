// Starting programs (looked up as Windows does, arguments split by the Windows
// rules) and the runtime's own command interpreter for "/C MD".
#include "posix_test_support.hpp"

#include "runtime/posix/command_interpreter.hpp"
#include "runtime/posix/posix_platform.hpp"
#include "runtime/posix/program_lookup.hpp"
#include "windows_command_line.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

using namespace posix_test;
using rt::posix::findProgram;
using rt::posix::ProgramSearch;

// --- program lookup -------------------------------------------------------------

class ProgramLookup : public testing::Test {
  protected:
    ProgramLookup() {
        for (const char* name : {"own", "current", "path1", "path2"}) {
            fs::create_directory(temp.path() / name);
        }
        where.ownFolder = temp / "own";
        where.currentFolder = temp / "current";
        where.pathList = temp / "path1" + ":" + temp / "path2";
    }
    // Writes an executable script under the searched name into one of the four folders; the body
    // only exits with 0, since the lookup tests never run it.
    void placeProgram(const std::string& folder) {
        writeScript(temp.path() / folder / "robocopy.exe", "exit 0");
    }
    // Defaults to the exact name placeProgram writes, so a call without arguments checks the plain
    // search.
    std::optional<std::string> found(const std::string& name = "robocopy.exe") {
        return findProgram(name, where);
    }
    // The form findProgram is expected to return: the folder path, a forward slash, then the name.
    std::string in(const std::string& folder) { return temp / folder + "/robocopy.exe"; }

    TempFolder temp;
    // Search settings handed to findProgram; a test may overwrite pathList before searching, as
    // the empty-entries test does.
    ProgramSearch where;
};

TEST_F(ProgramLookup, OwnFolderThenCurrentFolderThenPathInOrder) {
    struct Case {
        std::vector<std::string> placedIn;
        std::optional<std::string> winner;
    };
    // The winner is the first of own, current, path1, path2 that holds the program, e.g.
    // {"own","path2"} gives own; the last case places it nowhere and expects no result.
    const Case cases[] = {
        {{"own", "current", "path1", "path2"}, "own"},
        {{"current", "path1", "path2"}, "current"},
        {{"own", "path2"}, "own"},
        {{"path1", "path2"}, "path1"},
        {{"path2"}, "path2"},
        {{}, std::nullopt},
    };
    // Files from the previous case are removed first, so each case sees only its own placements.
    for (const Case& c : cases) {
        for (const char* folder : {"own", "current", "path1", "path2"}) {
            fs::remove_all(temp.path() / folder / "robocopy.exe");
        }
        for (const std::string& folder : c.placedIn) {
            placeProgram(folder);
        }
        const auto result = found();
        // ASSERT stops the loop before result is dereferenced when presence differs; the streamed
        // size tells which case failed.
        ASSERT_EQ(result.has_value(), c.winner.has_value()) << c.placedIn.size();
        if (c.winner) {
            EXPECT_EQ(*result, in(*c.winner));
        }
    }
}

// A regular file without execute permission in own and a folder with the program's name in current
// are both passed over, so the search reaches path2.
TEST_F(ProgramLookup, SkipsWhatIsNoExecutableFile) {
    writeFile(temp.path() / "own" / "robocopy.exe", "not executable");
    fs::create_directory(temp.path() / "current" / "robocopy.exe");
    placeProgram("path2");
    EXPECT_EQ(found(), in("path2"));
}

// Lookup is case-sensitive and appends no ".exe": a different case and the bare name both fail
// although the file is in own.
TEST_F(ProgramLookup, NameMustMatchExactly) {
    placeProgram("own");
    EXPECT_EQ(found("ROBOCOPY.exe"), std::nullopt);
    EXPECT_EQ(found("robocopy"), std::nullopt);
}

TEST_F(ProgramLookup, EmptyPathEntriesAreSkipped) {
    where.pathList = "::" + temp / "path2" + ":";
    // The list set above starts with two empty entries and ends with one; none of them may stop
    // the search, so path2 is still found.
    placeProgram("path2");
    EXPECT_EQ(found(), in("path2"));
}

TEST_F(ProgramLookup, ANameWithAFolderIsTakenAsItIs) {
    placeProgram("own");
    placeProgram("path1");
    // With a folder part the name is taken as given and not searched in own or the path list; a
    // backslash counts as a separator like a slash, and the result uses slashes.
    EXPECT_EQ(found(temp / "path1\\robocopy.exe"), in("path1"));
    EXPECT_EQ(found(temp / "path1/robocopy.exe"), in("path1"));
    // The named folder lacks the file, so nothing is found even though own holds the program.
    EXPECT_EQ(found(temp / "path2/robocopy.exe"), std::nullopt);
    const CurrentFolder inside(temp.path());
    // A relative name with a folder part is resolved against the current folder and comes back
    // relative, its backslash turned into a slash.
    EXPECT_EQ(found("path1\\robocopy.exe"), "path1/robocopy.exe");
}

TEST_F(ProgramLookup, TheRunningProgramSearchesItsOwnFolderTheCurrentFolderAndPath) {
    // ownFolder is the folder part of the given program path, currentFolder the process's working
    // folder, and pathList the PATH variable unchanged.
    const ProgramSearch current = rt::posix::currentSearch("/opt/backup/datensicherung");
    EXPECT_EQ(current.ownFolder, "/opt/backup");
    EXPECT_EQ(current.currentFolder, fs::current_path().string());
    EXPECT_EQ(current.pathList, std::getenv("PATH"));
}

// --- running programs -----------------------------------------------------------

class RunningPrograms : public testing::Test {
  protected:
    TempFolder temp;
    rt::posix::PosixPlatform platform;
};

TEST_F(RunningPrograms, ArgumentsReachTheProgramSplitByWindowsRules) {
    // The script truncates args.txt beside itself, then writes each argument it receives between
    // angle brackets on a line of its own, so the file shows exactly what reached the program.
    const std::string program = temp / "args.sh";
    writeScript(program, "out=\"$(dirname \"$0\")/args.txt\"; : > \"$out\"\n"
                         "for a in \"$@\"; do printf '<%s>\\n' \"$a\" >> \"$out\"; done");
    struct Case {
        std::string parameters;
        std::string received;
    };
    // Windows splitting: blanks separate outside quotes, 2n backslashes before a quote give n and
    // the quote still counts, a backslash before a quote gives a literal quote, other backslashes
    // stay, "" is an empty argument; shell characters arrive as they are written.
    const Case cases[] = {
        {"", ""},
        {"a b  c", "<a>\n<b>\n<c>\n"},
        {"\"C:\\Quelle mit Blank\" D:\\Ziel *.* /MIR",
         "<C:\\Quelle mit Blank>\n<D:\\Ziel>\n<*.*>\n</MIR>\n"},
        {"\"D:\\Ziel mit Blank\\\\\" /R:1", "<D:\\Ziel mit Blank\\>\n</R:1>\n"},
        {"a\\\"b c\\\\d \"\"", "<a\"b>\n<c\\\\d>\n<>\n"},
        {"$HOME `x` ; & | > ", "<$HOME>\n<`x`>\n<;>\n<&>\n<|>\n<>>\n"},
    };
    for (const Case& c : cases) {
        // true makes run wait, so it returns the script's exit status and args.txt is complete
        // when read.
        EXPECT_EQ(platform.run(program, c.parameters, true), 0) << c.parameters;
        EXPECT_EQ(readFile(temp.path() / "args.txt"), c.received) << c.parameters;
    }
}

TEST_F(RunningPrograms, WaitingGivesTheExitStatus) {
    const std::string program = temp / "status.sh";
    // The script evaluates its first argument, so each case chooses how it ends; quote keeps the
    // command one argument.
    writeScript(program, "eval \"$1\"");
    struct Case {
        const char* command;
        int status;
    };
    // A normal exit gives its status; an end by signal gives 128 plus the signal number, e.g.
    // TERM, signal 15, gives 143.
    const Case cases[] = {
        {"exit 0", 0},
        {"exit 1", 1},
        {"exit 7", 7},
        {"exit 16", 16},
        {"exit 255", 255},
        {"kill -TERM $$", 128 + 15},
        {"kill -KILL $$", 128 + 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform.run(program, wincmd::quote(c.command), true), c.status) << c.command;
    }
}

TEST_F(RunningPrograms, MinusOneWhenTheProgramCannotBeStarted) {
    fs::create_directory(temp.path() / "ordner");
    writeFile(temp.path() / "plain.txt", "not executable");
    // A file with execute permission whose contents the system cannot start; the length 15 keeps
    // the string exactly as written.
    writeFile(temp.path() / "junk.exe", std::string("\x01\x02\x03 no program", 15));
    fs::permissions(temp.path() / "junk.exe", fs::perms::owner_exec, fs::perm_options::add);
    // A name found nowhere, a missing path, a folder, a file without execute permission and an
    // unstartable file: each must give -1 both waiting and not waiting, so a failed start is
    // reported even when run does not wait.
    for (const std::string& program :
         {std::string("no-such-program-anywhere.exe"), temp / "fehlt.exe", temp / "ordner",
          temp / "plain.txt", temp / "junk.exe"}) {
        EXPECT_EQ(platform.run(program, "", true), -1) << program;
        EXPECT_EQ(platform.run(program, "", false), -1) << program;
    }
}

// The system takes each argument up to its first NUL: a program given a cut argument (a
// shorter destination folder) is never started.
TEST_F(RunningPrograms, ANulInTheParametersStartsNothing) {
    const std::string program = temp / "ran.sh";
    // The script leaves a file "ran" beside itself, so its absence at the end shows it never
    // started.
    writeScript(program, "touch \"$(dirname \"$0\")/ran\"");
    // The length 21 keeps the NUL and the text after it in the parameters; run must refuse rather
    // than pass the cut argument.
    EXPECT_EQ(platform.run(program, std::string("quelle ziel\0junk *.*", 21), true), -1);
    EXPECT_EQ(platform.run(program + std::string("\0x", 2), "", true), -1);
    EXPECT_FALSE(fs::exists(temp.path() / "ran"));
}

TEST_F(RunningPrograms, FindsProgramsInTheCurrentFolderAndOnPath) {
    writeScript(temp.path() / "here.exe", "echo hier > \"$1\"");
    // here.exe is found only through the current folder, which is temp while inside lives.
    const CurrentFolder inside(temp.path());
    EXPECT_EQ(platform.run("here.exe", wincmd::quote(temp / "out.txt"), true), 0);
    EXPECT_EQ(readFile(temp.path() / "out.txt"), "hier\n");
    // "sh" is found on PATH, and the quoted part reaches it as one argument, so exit 3 comes back
    // as the status.
    EXPECT_EQ(platform.run("sh", "-c \"exit 3\"", true), 3);
}

TEST_F(RunningPrograms, NotWaitingGivesZeroOnceStarted) {
    const std::string fifo = temp / "done.fifo";
    // mkfifo is itself started through run and found on PATH.
    ASSERT_EQ(platform.run("mkfifo", wincmd::quote(fifo), true), 0);
    writeScript(temp.path() / "late.sh", "echo gelaufen > \"$1\"; exit 5");
    // Without waiting, run gives 0 although the script ends with 5; the fifo is the only way the
    // test learns the script ran.
    EXPECT_EQ(platform.run(temp / "late.sh", wincmd::quote(fifo), false), 0);
    // Blocks until the program writes; it runs on its own.
    std::ifstream done(fifo);
    std::string line;
    std::getline(done, line);
    EXPECT_EQ(line, "gelaufen");
}

// --- the command interpreter ----------------------------------------------------

class CommandInterpreter : public testing::Test {
  protected:
    // Clears the messages of the previous call so each check sees only this call's; these tests
    // expect 0 for success and 1 otherwise.
    int md(const std::string& parameters) {
        errors.str("");
        return rt::posix::runCommandInterpreter(parameters, errors);
    }
    // A path inside the temporary folder written the Windows way.
    std::string windows(const std::string& relative) {
        std::string path = temp / relative;
        // Every slash becomes a backslash, e.g. /t/a/b becomes \t\a\b, which the interpreter must
        // read back as the same absolute path.
        for (char& c : path) {
            if (c == '/') {
                c = '\\';
            }
        }
        return path;
    }
    bool folder(const std::string& relative) { return fs::is_directory(temp.path() / relative); }

    TempFolder temp;
    // Where the interpreter writes its messages; tests look for German message parts in it.
    std::ostringstream errors;
};

TEST_F(CommandInterpreter, MakesTheFolderInAFolderThatIsThere) {
    // Switch and command match without regard to case, with any blanks or tabs around them, MKDIR
    // works like MD, and "/CMD" with no blank after /C still counts.
    const std::string spellings[] = {"/C MD ",    "/c md ",    "  /C  MD   ", "/C Md\t",
                                     "/C MKDIR ", "/c mkdir ", "/CMD ",       "/C\tmD "};
    int n = 0;
    for (const std::string& spelling : spellings) {
        // Each spelling makes its own folder n1 to n8, so a success of an earlier spelling cannot
        // hide a failure of a later one.
        const std::string target = "n" + std::to_string(++n);
        EXPECT_EQ(md(spelling + windows(target)), 0) << spelling << errors.str();
        EXPECT_TRUE(folder(target)) << spelling;
        EXPECT_EQ(errors.str(), "");
    }
}

// A folder missing above the one to make may be a backup disk that is not plugged in:
// nothing is made on the disk below it.
TEST_F(CommandInterpreter, MakesNoLevelAboveTheLastOne) {
    // Three levels are missing; the result is 1, and the message names the whole path as given.
    EXPECT_EQ(md("/C MD " + windows("usb/Sicherung/202611")), 1);
    EXPECT_NE(errors.str().find("Pfad nicht finden"), std::string::npos) << errors.str();
    EXPECT_NE(errors.str().find(windows("usb/Sicherung/202611")), std::string::npos);
    EXPECT_FALSE(fs::exists(temp.path() / "usb"));
}

TEST_F(CommandInterpreter, QuotesGroupAndBackslashesStayLiteral) {
    for (const char* above : {"Ziel mit Blank", "a b", "a b/c", "x"}) {
        fs::create_directories(temp.path() / above);
    }
    // A backslash right before the closing quote stays a literal separator, unlike the
    // program-argument rule, and the trailing separator is accepted, so the folder made is Montag.
    EXPECT_EQ(md("/C MD \"" + windows("Ziel mit Blank/Montag") + "\\\""), 0) << errors.str();
    EXPECT_TRUE(folder("Ziel mit Blank/Montag"));
    EXPECT_EQ(md("/C MD \"" + windows("a b") + "\"\\c\\\"d e\""), 0) << errors.str();
    EXPECT_TRUE(folder("a b/c/d e"));
    EXPECT_EQ(md("/C MD " + windows("x\\\\y\\") + "  " + windows("z")), 0) << errors.str();
    EXPECT_TRUE(folder("x/y"));
    EXPECT_TRUE(folder("z"));
}

TEST_F(CommandInterpreter, SplitsFolderWordsAtBlanksOutsideQuotes) {
    using Words = std::vector<std::string>;
    // Blanks and tabs split only outside quotes, and runs of them make no empty words.
    EXPECT_EQ(rt::posix::commandWords(" a  \"b c\"\td "), (Words{"a", "b c", "d"}));
    // A backslash before a quote stays in the word and the quote still closes.
    EXPECT_EQ(rt::posix::commandWords("\"C:\\a b\\\" x"), (Words{"C:\\a b\\", "x"}));
    // Quoted parts inside a word join with the rest, and "" gives one empty word.
    EXPECT_EQ(rt::posix::commandWords("a\"b c\"d \"\""), (Words{"ab cd", ""}));
    // An unclosed quote runs to the end of the line; a blank-only line gives no words.
    EXPECT_EQ(rt::posix::commandWords("\"offen bis zum Ende"), (Words{"offen bis zum Ende"}));
    EXPECT_EQ(rt::posix::commandWords("   "), Words{});
}

TEST_F(CommandInterpreter, OneWhenAFolderExistedOrCouldNotBeMade) {
    fs::create_directories(temp.path() / "da");
    writeFile(temp.path() / "datei", "x");
    // An existing folder gives 1 with "existiert bereits".
    EXPECT_EQ(md("/C MD " + windows("da")), 1);
    EXPECT_NE(errors.str().find("existiert bereits"), std::string::npos) << errors.str();

    // One existing folder among several makes the result 1, but the words before and after it are
    // still made.
    EXPECT_EQ(md("/C MD " + windows("neu1") + " " + windows("da") + " " + windows("neu2")), 1);
    EXPECT_TRUE(folder("neu1"));
    EXPECT_TRUE(folder("neu2"));

    // A regular file also counts as existing; a folder below a file is a missing path, and the
    // file stays a file.
    EXPECT_EQ(md("/C MD " + windows("datei")), 1);
    EXPECT_NE(errors.str().find("existiert bereits"), std::string::npos) << errors.str();
    EXPECT_EQ(md("/C MD " + windows("datei/unter")), 1);
    EXPECT_NE(errors.str().find("Pfad nicht finden"), std::string::npos) << errors.str();
    EXPECT_TRUE(fs::is_regular_file(temp.path() / "datei"));

    // No folder word at all gives 1 and some message.
    EXPECT_EQ(md("/C MD"), 1);
    EXPECT_EQ(md("/C MD   "), 1);
    EXPECT_NE(errors.str(), "");
}

TEST_F(CommandInterpreter, AnyOtherCommandIsNotUnderstoodAndNotRun) {
    const std::string marker = temp / "marker";
    // Only /C followed by one of the known commands as its own word is understood; other commands,
    // MDX, /K, no switch, an empty line or the whole command in quotes each give 1 with "nicht
    // verstanden", and no marker is made.
    const std::string commands[] = {
        "/C touch " + marker,
        "/C ECHO x > " + marker,
        "/C MDX " + marker,
        "/K MD " + marker,
        "MD " + marker,
        "/C",
        "",
        "/C \"MD " + marker + "\"",
    };
    for (const std::string& command : commands) {
        EXPECT_EQ(md(command), 1) << command;
        EXPECT_NE(errors.str().find("nicht verstanden"), std::string::npos) << command;
        EXPECT_FALSE(fs::exists(marker)) << command;
    }
}

TEST_F(CommandInterpreter, ShellCharactersAreJustPartsOfFolderNames) {
    // cmd.exe would run "touch y" after the "&"; here every word is a folder name.
    const CurrentFolder inside(temp.path());
    // Each blank-separated word becomes one folder with its characters kept, so "y;" is a folder
    // and no file y is made.
    EXPECT_EQ(md("/C MD x & touch y; z`date` $(id)"), 0) << errors.str();
    for (const char* name : {"x", "&", "touch", "y;", "z`date`", "$(id)"}) {
        EXPECT_TRUE(folder(name)) << name;
    }
    EXPECT_FALSE(fs::exists(temp.path() / "y"));
}

// A folder on a drive names nothing on this system; taken as a path it would make a folder
// "C:" in the current folder.
TEST_F(CommandInterpreter, AFolderOnADriveIsRefusedAndNothingIsMade) {
    const CurrentFolder inside(temp.path());
    // Drive forms with a backslash, relative to a drive, quoted, the drive alone, under RD, and a
    // drive after a plain word each give 1 with "Laufwerk nicht finden".
    for (const char* command :
         {"/C MD C:\\Sicherung\\202611", "/C MD c:relativ", "/C MD \"D:\\mit Blank\\x\"",
          "/C MD Z:", "/C RD C:\\Sicherung", "/C MD ok C:\\x"}) {
        EXPECT_EQ(md(command), 1) << command;
        EXPECT_NE(errors.str().find("Laufwerk nicht finden"), std::string::npos) << command;
    }
    std::vector<std::string> made;
    for (const auto& entry : fs::directory_iterator(temp.path())) {
        made.push_back(entry.path().filename().string());
    }
    // Only the last command made anything: ok was made although C:\x on the same line was refused.
    EXPECT_EQ(made, std::vector<std::string>{"ok"}) << "only the folder without a drive";
}

TEST_F(CommandInterpreter, AFolderOnANetworkShareIsRefusedAndNothingIsMade) {
    const CurrentFolder inside(temp.path());
    const std::string share = (temp.path() / "share").string();
    // Two backslashes, two slashes, a backslash and a slash inside quotes, and RD; substr(1) drops
    // the leading slash of the absolute temp path so the prefix reads as a share.
    for (const std::string& command :
         {"/C MD \\\\" + share.substr(1) + "\\202611", "/C MD //" + share.substr(1),
          "/C MD \"\\/" + share.substr(1) + " x\"", "/C RD \\\\" + share.substr(1)}) {
        EXPECT_EQ(md(command), 1) << command;
        EXPECT_NE(errors.str().find("Netzwerkpfad wurde nicht gefunden"), std::string::npos)
            << command;
    }
    // Nothing is made, not even a folder named from the share path in the current folder.
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST_F(CommandInterpreter, ANulInAFolderMakesNothing) {
    // The length 5 keeps the NUL in the string; bk is refused, not made from the part before the
    // NUL.
    EXPECT_EQ(md("/C MD " + windows("bk") + std::string("\0junk", 5)), 1);
    EXPECT_FALSE(fs::exists(temp.path() / "bk"));
}

// RD takes one empty folder away and nothing else: never what is in it, never through a
// link, never a tree (no /S).
TEST_F(CommandInterpreter, RemovesAnEmptyFolderOnly) {
    fs::create_directories(temp.path() / "voll" / "unter");
    writeFile(temp.path() / "voll" / "datei", "x");
    fs::create_directories(temp.path() / "leer-ziel");
    fs::create_directory_symlink(temp.path() / "leer-ziel", temp.path() / "link");
    writeFile(temp.path() / "datei", "x");
    struct Case {
        std::string command;
        int result;
        std::string message;
    };
    // A full folder gives "nicht leer"; a link to an empty folder, with or without a trailing
    // backslash, and a file give "nicht entfernt"; a missing folder gives "nicht finden"; /S and
    // /q are not understood.
    const Case cases[] = {
        {"/C RD " + windows("voll"), 1, "nicht leer"},
        {"/C RD " + windows("link"), 1, "nicht entfernt"},
        {"/C RD " + windows("link") + "\\", 1, "nicht entfernt"},
        {"/C RD " + windows("datei"), 1, "nicht entfernt"},
        {"/C RD " + windows("fehlt"), 1, "nicht finden"},
        {"/C RD /S " + windows("voll"), 1, "nicht verstanden"},
        {"/C RMDIR /q " + windows("voll"), 1, "nicht verstanden"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(md(c.command), c.result) << c.command;
        EXPECT_NE(errors.str().find(c.message), std::string::npos) << c.command << errors.str();
    }
    // After all refusals nothing changed: the contents, the link, its target and the file are all
    // still there.
    EXPECT_TRUE(fs::exists(temp.path() / "voll" / "unter"));
    EXPECT_TRUE(fs::exists(temp.path() / "voll" / "datei"));
    EXPECT_TRUE(fs::is_symlink(temp.path() / "link"));
    EXPECT_TRUE(folder("leer-ziel"));
    EXPECT_TRUE(fs::exists(temp.path() / "datei"));

    fs::create_directories(temp.path() / "a" / "leer");
    fs::create_directories(temp.path() / "mit Blank");
    // Two words, one with a trailing backslash and one quoted with a blank, are both removed,
    // while the parent folder a stays.
    EXPECT_EQ(md("/C RD " + windows("a/leer") + "\\ \"" + windows("mit Blank") + "\""), 0)
        << errors.str();
    EXPECT_FALSE(fs::exists(temp.path() / "a" / "leer"));
    EXPECT_FALSE(fs::exists(temp.path() / "mit Blank"));
    EXPECT_TRUE(folder("a"));
    // Addressed by its own path and not through the link, the empty target is removed; lowercase
    // rmdir works too.
    EXPECT_EQ(md("/c rmdir " + windows("leer-ziel")), 0) << errors.str();
    EXPECT_FALSE(fs::exists(temp.path() / "leer-ziel"));
}

TEST_F(CommandInterpreter, ReachedThroughRunWithoutAProgram) {
    std::istringstream in;
    std::ostringstream out, err;
    // The platform writes to string streams, so messages can be read from err and out checked for
    // silence.
    rt::posix::PosixPlatform platform(in, out, err);
    const CurrentFolder inside(temp.path());
    fs::create_directories(temp.path() / "Ziel mit Blank");
    fs::create_directories(temp.path() / "nicht");
    // An empty program name hands the parameters to the interpreter, with the same quote and
    // backslash rules as md.
    EXPECT_EQ(platform.run("", "/C MD \"" + windows("Ziel mit Blank/Montag") + "\\\"", true), 0);
    EXPECT_TRUE(folder("Ziel mit Blank/Montag"));
    EXPECT_EQ(platform.run("", "/C MD \"" + windows("Ziel mit Blank") + "\"", true), 1);
    EXPECT_NE(err.str().find("existiert bereits"), std::string::npos);
    // Without waiting the result is 0; both folders exist as soon as run returns.
    EXPECT_EQ(platform.run("", "/C MD nicht\\gewartet da", false), 0);
    EXPECT_TRUE(folder("nicht/gewartet"));
    EXPECT_TRUE(folder("da"));
    // The second MD of da fails, yet not waiting still gives 0.
    EXPECT_EQ(platform.run("", "/C MD da", false), 0) << "not waiting hides the result";
    EXPECT_EQ(platform.run("", "/C DIR", true), 1);
    EXPECT_NE(err.str().find("nicht verstanden"), std::string::npos);
    // The interpreter wrote nothing to standard output; its messages went to err.
    EXPECT_EQ(out.str(), "");
}

} // namespace
