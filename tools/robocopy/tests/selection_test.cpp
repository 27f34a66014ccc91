// Name matching, path folding, file selection and classification.
#include "classify.hpp"
#include "paths.hpp"
#include "selection.hpp"

#include <ctime>
#include <gtest/gtest.h>

using namespace rc;

// Matching ignores case, treats * as any run of characters and ? as exactly one character. "*.*"
// also takes names with no dot, and "data.*" matches "data" but not "database".
TEST(MatchName, WildcardsWithoutRegardToCase) {
    const struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "report.txt", true},
        {"*.*", "Makefile", true},
        {"*.*", ".bashrc", true},
        {"*", "", true},
        {"*.txt", "A.TXT", true},
        {"*.TXT", "a.txt", true},
        {"*.txt", "a.txt.bak", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"a?c", "abbc", false},
        {"*x64", "build_x64", true},
        {"*x64", "x64.d", false},
        {"data.*", "data", true},
        {"data.*", "data.csv", true},
        {"data.*", "database", false},
        {"*a*b*c", "xaybzc", true},
        {"*a*b*c", "xaybz", false},
        {"Thumbs.db", "thumbs.DB", true},
        {"?", "", false},
        {"*.tmp", "x.tmp", true},
        {"**.log", "a.log", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matchName(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
    }
}

// absolutePath folds repeated slashes, "." and "..", and drops a trailing slash. ".." at the root
// stays at the root, and a leading double slash is folded like any other.
TEST(Paths, AbsoluteFolding) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/a/b/", "/a/b"},
        {"/a//b///c", "/a/b/c"},
        {"/a/./b/.", "/a/b"},
        {"/a/b/../c", "/a/c"},
        {"/..", "/"},
        {"/", "/"},
        {"//server/share", "/server/share"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(absolutePath(c.in), c.out) << c.in;
    }
    // A relative path is resolved against the current folder, which differs from run to run, so
    // only the leading slash and the "/x/y" tail are checked.
    const std::string relative = absolutePath("x/y");
    EXPECT_EQ(relative.front(), '/');
    EXPECT_EQ(relative.substr(relative.size() - 4), "/x/y");
}

// isWithin compares whole path components: "/a/bc" is not inside "/a/b", a path is within itself,
// and everything is within "/".
TEST(Paths, WithinAndHelpers) {
    EXPECT_TRUE(isWithin("/a/b", "/a/b"));
    EXPECT_TRUE(isWithin("/a/b/c", "/a/b"));
    EXPECT_FALSE(isWithin("/a/bc", "/a/b"));
    EXPECT_FALSE(isWithin("/a", "/a/b"));
    EXPECT_TRUE(isWithin("/anything", "/"));
    // toSlashes turns each backslash into a slash. joinPath adds no second slash after the root,
    // and displayDir ends a folder with one slash, with the root staying "/".
    EXPECT_EQ(toSlashes("a\\b\\c"), "a/b/c");
    EXPECT_EQ(joinPath("/", "x"), "/x");
    EXPECT_EQ(joinPath("/a", "x"), "/a/x");
    EXPECT_EQ(displayDir("/a/b"), "/a/b/");
    EXPECT_EQ(displayDir("/"), "/");
    // A drive letter counts only as a letter and a colon at the very start, with or without a
    // separator after them.
    EXPECT_TRUE(hasDriveLetter("C:\\Daten"));
    EXPECT_TRUE(hasDriveLetter("d:"));
    EXPECT_TRUE(hasDriveLetter("C:data"));
    EXPECT_FALSE(hasDriveLetter("data:C"));
    EXPECT_FALSE(hasDriveLetter("/C:/x"));
    // A network path starts with two separators of either kind; doubled backslashes later in a
    // relative name do not count.
    EXPECT_TRUE(isNetworkPath("\\\\server\\share"));
    EXPECT_TRUE(isNetworkPath("//server/share"));
    EXPECT_FALSE(isNetworkPath("/server/share"));
    EXPECT_FALSE(isNetworkPath("relative\\\\x"));
}

namespace {

// Nanoseconds per second, for building the times in FileFacts.
constexpr std::int64_t sec = 1000000000;

// Builds facts at the given whole second. extraNs is added to the second field only; the third
// field keeps the whole second.
FileFacts facts(std::uint64_t size, std::int64_t mtimeSeconds, unsigned mode = 0644,
                long extraNs = 0) {
    return {size, mtimeSeconds * sec + extraNs, mtimeSeconds * sec, mode};
}

} // namespace

// Going by the case labels, the three switches in TimeRules are /FFT, /DST and mode comparison,
// and an optional fourth value is the medium's time step in nanoseconds. A size difference gives
// Changed even when /FFT lets the times pass.
TEST(Classify, ComparesTimeThenSize) {
    const TimeRules exact{};
    const TimeRules fat{true, false, false};
    const TimeRules dst{false, true, false};
    const TimeRules modes{false, false, true};
    // Steps of 1 s, 2 s and 100 ns stand for media that keep coarser times.
    const TimeRules wholeSeconds{false, false, false, 1000000000};
    const TimeRules twoSecondSteps{false, false, false, 2000000000};
    const TimeRules ntfsSteps{false, false, false, 100};
    // A step of 0 means the step is not known. This differs from the default rules in exact: with
    // those, a single nanosecond already counts as Newer.
    const TimeRules unknownSteps{false, false, false, 0};
    const struct {
        FileFacts source, dest;
        TimeRules rules;
        FileClass expected;
        const char* what;
    } cases[] = {
        {facts(10, 1000), facts(10, 1000), exact, FileClass::Same, "same size and time"},
        {facts(10, 1000), facts(11, 1000), exact, FileClass::Changed, "size differs"},
        {facts(10, 1001), facts(10, 1000), exact, FileClass::Newer, "source newer"},
        {facts(10, 999), facts(10, 1000), exact, FileClass::Older, "source older"},
        {facts(10, 1000, 0644, 1), facts(10, 1000), exact, FileClass::Newer, "one nanosecond"},
        {facts(10, 1002), facts(10, 1000), fat, FileClass::Same, "two seconds with /FFT"},
        {facts(10, 1003), facts(10, 1000), fat, FileClass::Newer, "three seconds with /FFT"},
        {facts(10, 1000), facts(12, 1001), fat, FileClass::Changed, "/FFT and size differs"},
        {facts(10, 4600), facts(10, 1000), dst, FileClass::Same, "exactly an hour with /DST"},
        {facts(10, 4601), facts(10, 1000), dst, FileClass::Newer, "an hour and a second"},
        {facts(10, 1000, 0600), facts(10, 1000, 0644), modes, FileClass::Tweaked, "mode differs"},
        {facts(10, 1000, 0600), facts(10, 1000, 0644), exact, FileClass::Same, "modes ignored"},
        // A destination that keeps coarser times holds the source's time cut
        // to its step: within one step is equal, a whole step is not.
        {facts(10, 1000, 0644, 999999999), facts(10, 1000), wholeSeconds, FileClass::Same,
         "fraction a whole-second medium drops"},
        {facts(10, 1001), facts(10, 1000), wholeSeconds, FileClass::Newer,
         "a second on a whole-second medium"},
        {facts(10, 1001, 0644, 999999999), facts(10, 1000), twoSecondSteps, FileClass::Same,
         "odd second a two-second medium drops"},
        {facts(10, 1002), facts(10, 1000), twoSecondSteps, FileClass::Newer,
         "two seconds on a two-second medium"},
        {facts(10, 1000, 0644, 99), facts(10, 1000), ntfsSteps, FileClass::Same,
         "below 100 ns on NTFS"},
        {facts(10, 1000, 0644, 100), facts(10, 1000), ntfsSteps, FileClass::Newer,
         "100 ns on NTFS"},
        {facts(10, 1000), facts(10, 1000, 0644, 100), ntfsSteps, FileClass::Older,
         "100 ns older on NTFS"},
        // A medium whose step is not known: the source's time cut or rounded
        // to any step is the copy's time, anything else is not.
        {facts(10, 1000, 0644, 987654321), facts(10, 1000), unknownSteps, FileClass::Same,
         "cut to a second, step not known"},
        {facts(10, 1000, 0644, 987654321), facts(10, 1001), unknownSteps, FileClass::Same,
         "rounded to a second, step not known"},
        {facts(10, 1000, 0644, 987654321), facts(10, 1000, 0644, 987654300), unknownSteps,
         FileClass::Same, "cut to 100 ns, step not known"},
        {facts(10, 1000, 0644, 987654321), facts(10, 1000, 0644, 500000000), unknownSteps,
         FileClass::Newer, "half a second, step not known"},
        {facts(10, 1000, 0644, 5), facts(10, 1001), unknownSteps, FileClass::Older,
         "a second later, step not known"},
        {facts(10, 4600, 0644, 500000000), facts(10, 1000),
         TimeRules{false, true, false, 1000000000}, FileClass::Same,
         "an hour and a fraction with /DST on a whole-second medium"},
    };
    // Worked cases: on the two-second medium, 1001.999999999 s is cut to 1000 s and equals the
    // copy, while 1002 s is a whole step later. With the step unknown, 1000.987654321 s matches a
    // copy at 1000 s (cut), at 1001 s (rounded) or at 1000.9876543 s (cut to 100 ns), but not one
    // at 1000.5 s.
    for (const auto& c : cases) {
        EXPECT_EQ(classify(c.source, c.dest, c.rules), c.expected) << c.what;
    }
}

// By default Lonely, Changed, Newer and Older files are copied and Same and Tweaked files are not.
// The four exclude switches turn off all four copied classes, and includeSame with includeTweaked
// adds the other two.
TEST(Classify, WhichClassesAreCopied) {
    Options defaults;
    Options strict;
    strict.excludeOlder = strict.excludeNewer = strict.excludeChanged = strict.excludeLonely = true;
    Options all;
    all.includeSame = all.includeTweaked = true;
    const struct {
        FileClass cls;
        bool byDefault, withExcludes, withIncludes;
    } cases[] = {
        {FileClass::Lonely, true, false, true},   {FileClass::Same, false, false, true},
        {FileClass::Tweaked, false, false, true}, {FileClass::Changed, true, false, true},
        {FileClass::Newer, true, false, true},    {FileClass::Older, true, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wantsCopy(c.cls, defaults), c.byDefault) << classTag(c.cls, true);
        EXPECT_EQ(wantsCopy(c.cls, strict), c.withExcludes) << classTag(c.cls, true);
        EXPECT_EQ(wantsCopy(c.cls, all), c.withIncludes) << classTag(c.cls, true);
    }
    // The second argument of classTag picks between two forms of the tag, as "New File" and
    // "older" show.
    EXPECT_STREQ(classTag(FileClass::Lonely, true), "New File");
    EXPECT_STREQ(classTag(FileClass::Older, false), "older");
}

// Included names must match one include pattern in any case. Excluded files match by name pattern
// or by full source path, so skip.txt is left out only under keep.
TEST(Selector, ExclusionReasons) {
    const std::int64_t now = 2000000000;
    Options o;
    o.includes = {"*.txt", "*.md"};
    o.excludeFiles = {"secret*", "/data/src/keep/skip.txt"};
    // The size limits are inclusive: 1000 bytes passes maxSize 1000 while 1001 is Large, and 9
    // bytes is below minSize 10 and is Small.
    o.maxSize = 1000;
    o.minSize = 10;
    o.maxAge = 30; // older than 30 days is left out
    o.minAge = 1;  // newer than 1 day is left out
    // With now at 2000000000, a file from 31 days back is past the 30-day maxAge and is TooOld,
    // and one from an hour back is within the 1-day minAge and is TooNew.
    const Selector s(o, now);
    const std::int64_t day = 86400;
    const struct {
        const char* name;
        const char* path;
        FileFacts facts;
        Exclusion expected;
    } cases[] = {
        {"a.txt", "/data/src/a.txt", facts(100, now - 5 * day), Exclusion::None},
        {"A.MD", "/data/src/A.MD", facts(100, now - 5 * day), Exclusion::None},
        {"a.doc", "/data/src/a.doc", facts(100, now - 5 * day), Exclusion::NotIncluded},
        {"secret.txt", "/data/src/secret.txt", facts(100, now - 5 * day), Exclusion::Named},
        {"skip.txt", "/data/src/keep/skip.txt", facts(100, now - 5 * day), Exclusion::Named},
        {"skip.txt", "/data/src/other/skip.txt", facts(100, now - 5 * day), Exclusion::None},
        {"big.txt", "/data/src/big.txt", facts(1001, now - 5 * day), Exclusion::Large},
        {"edge.txt", "/data/src/edge.txt", facts(1000, now - 5 * day), Exclusion::None},
        {"tiny.txt", "/data/src/tiny.txt", facts(9, now - 5 * day), Exclusion::Small},
        {"old.txt", "/data/src/old.txt", facts(100, now - 31 * day), Exclusion::TooOld},
        {"new.txt", "/data/src/new.txt", facts(100, now - 3600), Exclusion::TooNew},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s.file(c.name, c.path, c.facts), c.expected) << c.path;
    }
}

TEST(Selector, LastAccessLimits) {
    const std::int64_t now = 2000000000;
    Options o;
    o.includes = {"*.*"};
    o.maxLastAccess = 10;
    o.minLastAccess = 2;
    const Selector s(o, now);
    // The last-access limits act on atimeNs alone; mtimeNs is 0 in every case.
    const auto accessed = [](std::int64_t seconds) {
        FileFacts f;
        f.mtimeNs = 0;
        f.atimeNs = seconds * 1000000000;
        return f;
    };
    // Against minLastAccess 2 and maxLastAccess 10 days: 5 days passes, 11 days is TooOld, and
    // exactly 1 day is TooNew.
    EXPECT_EQ(s.file("a", "/a", accessed(now - 5 * 86400)), Exclusion::None);
    EXPECT_EQ(s.file("a", "/a", accessed(now - 11 * 86400)), Exclusion::TooOld);
    EXPECT_EQ(s.file("a", "/a", accessed(now - 86400)), Exclusion::TooNew);
}

// A name pattern matches the folder name in any case. A full path matches only that folder, on
// either side: "/data/src/build" excludes the top build folder but not x/build, and
// "/backup/dst/private" is matched through the destination path.
TEST(Selector, FolderExclusionByNameOrPath) {
    Options o;
    o.excludeDirs = {"*cache", "/data/src/build", "/backup/dst/private"};
    const Selector s(o, 0);
    EXPECT_TRUE(s.dirNamedOut("Cache", "/data/src/x/Cache", "/backup/dst/x/Cache"));
    EXPECT_TRUE(s.dirNamedOut("webcache", "/data/src/webcache", "/backup/dst/webcache"));
    EXPECT_TRUE(s.dirNamedOut("build", "/data/src/build", "/backup/dst/build"));
    EXPECT_FALSE(s.dirNamedOut("build", "/data/src/x/build", "/backup/dst/x/build"));
    EXPECT_TRUE(s.dirNamedOut("private", "/data/src/private", "/backup/dst/private"));
    EXPECT_FALSE(s.dirNamedOut("docs", "/data/src/docs", "/backup/dst/docs"));
}

// Small values count as days back from now, with 0 being now itself and 1899 still counting as
// days. An eight-digit value is read as a yyyymmdd date at local midnight.
TEST(Selector, AgeValuesAreDaysOrDates) {
    const std::int64_t now = 1700000000;
    EXPECT_EQ(ageCutoff(0, now), now);
    EXPECT_EQ(ageCutoff(7, now), now - 7 * 86400);
    EXPECT_EQ(ageCutoff(1899, now), now - 1899LL * 86400);
    std::tm date{};
    date.tm_year = 2024 - 1900;
    date.tm_mon = 0;
    date.tm_mday = 31;
    // tm_isdst set to -1 lets mktime decide whether daylight saving applies on that date.
    date.tm_isdst = -1;
    EXPECT_EQ(ageCutoff(20240131, now), static_cast<std::int64_t>(std::mktime(&date)));
}
