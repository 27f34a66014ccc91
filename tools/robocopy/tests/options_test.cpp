// Reading the command line: which words are options, their values, and the
// errors for words that cannot be used.
#include "options.hpp"

#include <functional>
#include <gtest/gtest.h>

using rc::Options;
using rc::parse;
using rc::ParseError;

namespace {

// Copies the literal list into the vector of words that parse takes.
std::vector<std::string> words(std::initializer_list<const char*> list) {
    return {list.begin(), list.end()};
}

// Records a failure with the parser's message if the parse failed, then returns the options anyway
// so the check still runs.
Options parsedOk(const std::vector<std::string>& args) {
    const auto result = parse(args);
    EXPECT_FALSE(result.error.has_value()) << (result.error ? result.error->message() : "");
    return result.options;
}

} // namespace

// A word is an option only when it starts with "/" and no other "/" or "\" comes before a colon:
// "/x:y/z" is one, "/home/x:y" and "/" are not.
TEST(OptionWords, WordIsOptionOnlyWithoutFurtherSlashBeforeColon) {
    const struct {
        const char* word;
        bool option;
    } cases[] = {
        {"/S", true},
        {"/mir", true},
        {"/LOG:/var/log/x.log", true},
        {"/FOO", true},
        {"/FOO:/x/y", true},
        {"/home/user/data", false},
        {"/home/", false},
        {"/home\\user", false},
        {"/", false},
        {"\\home\\x", false},
        {"C:\\Daten", false},
        {"*.txt", false},
        {"relative/dir", false},
        {"/x:y/z", true},
        {"/home/x:y", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rc::looksLikeOption(c.word), c.option) << c.word;
    }
}

TEST(ParseOptions, ValidCommandLines) {
    const struct {
        std::vector<std::string> args;
        std::function<bool(const Options&)> check;
        const char* what;
    } cases[] = {
        {words({"/home/u/src", "/backup/dst"}),
         [](const Options& o) {
             // Two paths alone give these defaults: every file, one retry, a one-second wait,
             // /COPY:DAT, /DCOPY:DA and no threads set.
             return o.source == "/home/u/src" && o.destination == "/backup/dst" &&
                    o.includes == std::vector<std::string>{"*.*"} && o.retries == 1 &&
                    o.waitSeconds == 1 && o.copy.text() == "DAT" && o.dirCopy.text() == "DA" &&
                    !o.subdirs && !o.purge && o.threads == 0;
         },
         "defaults"},
        {words({"\\home\\u\\src", "rel\\dst", "/LOG:logs\\r.log"}),
         [](const Options& o) {
             // Backslashes become slashes in the source, the destination and the log path alike.
             return o.source == "/home/u/src" && o.destination == "rel/dst" &&
                    o.logFile == "logs/r.log" && !o.logAppend;
         },
         "backslashes become slashes"},
        {words({"/mir", "a/", "b/"}),
         [](const Options& o) {
             // /MIR sets purge, subdirs and emptyDirs as well.
             return o.source == "a/" && o.mirror && o.purge && o.subdirs && o.emptyDirs;
         },
         "options may come first and in any case"},
        {words({"s/", "d/", "*.TXT", "a?.doc", "/XF", "*.tmp", "/x/y/z.bak", "/XD", "cache",
                "/s/old", "/S", "*.md"}),
         [](const Options& o) {
             // Words after /XF or /XD are collected, even "/x/y/z.bak", since it is no option
             // word, until the next option; "*.md" after /S is a file pattern again.
             return o.includes == std::vector<std::string>{"*.TXT", "a?.doc", "*.md"} &&
                    o.excludeFiles == std::vector<std::string>{"*.tmp", "/x/y/z.bak"} &&
                    o.excludeDirs == std::vector<std::string>{"cache", "/s/old"} && o.subdirs;
         },
         "lists after /XF and /XD run to the next option"},
        {words({"s/", "d/", "/E", "/LEV:3", "/R:0", "/W:0", "/MT"}),
         [](const Options& o) {
             // /MT with no value gives 8 threads; /E also sets subdirs.
             return o.subdirs && o.emptyDirs && o.levels == 3 && o.retries == 0 &&
                    o.waitSeconds == 0 && o.threads == 8;
         },
         "numbers"},
        {words({"s/", "d/", "/MT:4", "/MAX:100", "/MIN:10", "/MAXAGE:30", "/MINAGE:20240131"}),
         [](const Options& o) {
             // Limits keep their numbers as given: /MINAGE:20240131 is stored as 20240131.
             return o.threads == 4 && o.maxSize == 100u && o.minSize == 10u && o.maxAge == 30u &&
                    o.minAge == 20240131u;
         },
         "limits"},
        {words({"s/", "d/", "/COPY:dt", "/DCOPY:T"}),
         [](const Options& o) { return o.copy.text() == "DT" && o.dirCopy.text() == "T"; },
         "copy flags in any case"},
        {words({"s/", "d/", "/SEC"}),
         [](const Options& o) { return o.copy.security && !o.copy.owner && o.copy.data; }, "/SEC"},
        {words({"s/", "d/", "/COPYALL"}),
         [](const Options& o) { return o.copy.security && o.copy.owner && o.copy.times; },
         "/COPYALL"},
        {words({"s/", "d/", "/NOCOPY", "/PURGE"}),
         [](const Options& o) { return !o.copy.data && o.purge; }, "/NOCOPY"},
        {words({"s/", "d/", "/LOG+:x.log", "/TEE", "/NP", "/NFL", "/NDL", "/NJH", "/NJS", "/NS",
                "/NC"}),
         [](const Options& o) {
             // /LOG+ sets the log file and append together.
             return o.logAppend && o.logFile == "x.log" && o.tee && o.noProgress && o.noFileList &&
                    o.noDirList && o.noHeader && o.noSummary && o.noSize && o.noClass;
         },
         "output options"},
        {words({"s/", "d/", "/Z", "/b", "/ZB", "/J", "/256", "/UNILOG:u.log", "/IPG:5", "/A+:R",
                "/LFSM", "/lfsm:10M", "/IoMaxSize:1M"}),
         [](const Options& o) {
             // Ignored options are kept upper-cased with their values, e.g. "/lfsm:10M" as
             // "/LFSM:10M"; /UNILOG is not ignored, it sets the log file.
             return o.ignored == std::vector<std::string>{"/Z",           "/B",    "/ZB",
                                                          "/J",           "/256",  "/IPG:5",
                                                          "/A+:R",        "/LFSM", "/LFSM:10M",
                                                          "/IOMAXSIZE:1M"} &&
                    o.logFile == "u.log";
         },
         "options without meaning here are accepted"},
        {words({"s/", "d/", "/XO", "/XN", "/XC", "/XX", "/XL", "/IS", "/IT", "/FFT", "/XJ", "/L"}),
         [](const Options& o) {
             // /XJ sets both skipLinkedDirs and skipLinkedFiles.
             return o.excludeOlder && o.excludeNewer && o.excludeChanged && o.excludeExtra &&
                    o.excludeLonely && o.includeSame && o.includeTweaked && o.fatTimes &&
                    o.skipLinkedDirs && o.skipLinkedFiles && o.listOnly;
         },
         "selection switches"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.check(parsedOk(c.args)));
    }
}

// index is the 1-based position of the rejected word; "/tmp" at 1 fails because it has no further
// slash, so it is read as an unknown option, and 0 goes with NoSource and NoDestination.
TEST(ParseOptions, RejectedWordsNameTheirPosition) {
    const struct {
        std::vector<std::string> args;
        int index;
        ParseError::Kind kind;
    } cases[] = {
        {words({"/src/", "/dst/", "/FOO"}), 3, ParseError::InvalidParameter},
        {words({"/tmp", "/dst/"}), 1, ParseError::InvalidParameter},
        {words({"/src/", "/dst/", "/R:abc"}), 3, ParseError::InvalidParameter},
        {words({"/src/", "/dst/", "/R:"}), 3, ParseError::InvalidParameter},
        {words({"/src/", "/dst/", "/W:-1"}), 3, ParseError::InvalidParameter},
        {words({"/src/", "/dst/", "/MT:0"}), 3, ParseError::InvalidParameter},
        {words({"/src/", "/dst/", "/MT:129"}), 3, ParseError::InvalidParameter},
        {words({"/src/", "/dst/", "/LEV:0"}), 3, ParseError::InvalidParameter},
        {words({"/src/", "/dst/", "/COPY:DQ"}), 3, ParseError::InvalidParameter},
        {words({"/src/", "/dst/", "/DCOPY:S"}), 3, ParseError::InvalidParameter},
        {words({"/src/", "/dst/", "/COPY:"}), 3, ParseError::InvalidParameter},
        {words({"/src/", "/dst/", "/S:2"}), 3, ParseError::InvalidParameter},
        {words({"/src/", "/dst/", "/E", "/LOG:"}), 4, ParseError::InvalidParameter},
        {words({"/src/", "/dst/", "/MAXAGE:20241340"}), 3, ParseError::InvalidParameter},
        {words({"/src/", "/dst/", "/MAX"}), 3, ParseError::InvalidParameter},
        {words({"/src/", "/dst/", "/XF:a"}), 3, ParseError::InvalidParameter},
        {words({"/src/", "/dst/", "/Z:1"}), 3, ParseError::InvalidParameter},
        {words({"/src/", "/dst/", "/IPG"}), 3, ParseError::InvalidParameter},
        {words({"/src/", "/dst/", "/FOO:/x/y"}), 3, ParseError::InvalidParameter},
        {words({"/src/", "/dst/", "sub/x.txt"}), 3, ParseError::InvalidParameter},
        {words({"/src/", "/dst/", "*.txt", "Plugins\\x"}), 4, ParseError::InvalidParameter},
        {words({"*.txt", "/dst/"}), 1, ParseError::InvalidParameter},
        {words({"/src/", "/dst/", ""}), 3, ParseError::InvalidParameter},
        {words({"/src/", "/dst/", "/JOB:x"}), 3, ParseError::InvalidParameter},
        {words({"/src/", "/dst/", "/E", "/MOV:1"}), 4, ParseError::InvalidParameter},
        {words({"/src/", "/dst/", "/SPARSE"}), 3, ParseError::InvalidParameter},
        {words({"/src/", "/dst/", "/SPARSE:X"}), 3, ParseError::InvalidParameter},
        {words({"/src/", "/dst/", "/NODCOPY:T"}), 3, ParseError::InvalidParameter},
        {words({"/src/", "/dst/", "/SAVE:x"}), 3, ParseError::InvalidParameter},
        {words({"/src/"}), 0, ParseError::NoDestination},
        {words({"/S"}), 0, ParseError::NoSource},
        {words({}), 0, ParseError::NoSource},
    };
    for (const auto& c : cases) {
        const auto result = parse(c.args);
        std::string joined;
        for (const auto& w : c.args) {
            joined += w + " ";
        }
        ASSERT_TRUE(result.error.has_value()) << joined;
        // A rejected /MT:0, /MT:129 or /MAXAGE:20241340 must point at the word itself, the third.
        EXPECT_EQ(result.error->index, c.index) << joined;
        EXPECT_EQ(result.error->kind, c.kind) << joined;
    }
}

// The message gives the word's position after "#" and the word in quotes.
TEST(ParseOptions, ErrorMessagesQuoteTheWord) {
    EXPECT_EQ(parse(words({"/a/", "/b/", "/FOO"})).error->message(),
              "ERROR : Invalid Parameter #3 : \"/FOO\"");
    EXPECT_EQ(parse(words({"/a/"})).error->message(),
              "ERROR : No Destination Directory Specified.");
    EXPECT_EQ(parse(words({"/a/", "/b/", "/QUIT"})).error->message(),
              "ERROR : Invalid Parameter #3 : \"/QUIT\"");
}

TEST(ParseOptions, HeaderEchoShowsEffectiveOptions) {
    const Options mirror = parsedOk(words({"s/", "d/", "/MIR", "/R:3", "/W:5", "/Z"}));
    // The echo lists the file patterns, then the flags /MIR implies, the copy flags, /MIR itself,
    // the retry and wait counts, and last the ignored /Z.
    EXPECT_EQ(mirror.echo(), "*.* /S /E /DCOPY:DA /COPY:DAT /PURGE /MIR /R:3 /W:5 /Z");
    const Options move = parsedOk(words({"s/", "d/", "/move", "/NODCOPY", "/SJ", "/sparse:y"}));
    EXPECT_TRUE(move.moveFiles && move.moveDirs);
    // /NODCOPY takes the place of /DCOPY:DA, and /sparse:y is echoed upper-cased.
    EXPECT_EQ(move.echo(), "*.* /NODCOPY /COPY:DAT /MOVE /R:1 /W:1 /SJ /SPARSE:Y");
    const Options mov = parsedOk(words({"s/", "d/", "/MOV", "/UNILOG+:x.log"}));
    // /MOV moves files only, unlike /MOVE; /UNILOG+ sets unicode and append but is not echoed.
    EXPECT_TRUE(mov.moveFiles && !mov.moveDirs && mov.unicodeLog && mov.logAppend);
    EXPECT_EQ(mov.echo(), "*.* /DCOPY:DA /COPY:DAT /MOV /R:1 /W:1");
    const Options plain = parsedOk(words({"s/", "d/", "*.txt"}));
    // A pattern on the command line takes the place of the default *.*.
    EXPECT_EQ(plain.echo(), "*.txt /DCOPY:DA /COPY:DAT /R:1 /W:1");
}
