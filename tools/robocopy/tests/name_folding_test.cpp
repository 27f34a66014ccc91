// Names on destinations that do not tell letter case apart, and the step in
// which a destination keeps times: the pure parts, which the media tests
// (media_test.cpp) run on real file systems.
#include "name_folding.hpp"
#include "time_resolution.hpp"

#include <algorithm>
#include <gtest/gtest.h>

using namespace rc;

namespace {

// The names are sorted before each Entry is made with only its name set, so pairEntries gets lists
// in byte order, upper case before lower.
std::vector<Entry> entries(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    std::vector<Entry> out;
    for (auto& name : names) {
        Entry entry;
        entry.name = std::move(name);
        out.push_back(std::move(entry));
    }
    return out;
}

} // namespace

TEST(NameFolding, FoldsLettersOfTheScriptsOfficesUse) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"bericht.txt", "BERICHT.TXT", true},
        {"Übung", "übung", true},
        {"STRASSE", "straße", false}, // ß has no single upper-case letter
        {"Ÿ", "ÿ", true},
        {"Łódź", "ŁÓDŹ", true},
        {"Ĳ", "ĳ", true},
        {"ΣΟΦΟΣ", "σοφος", true},
        {"Москва", "МОСКВА", true},
        {"ёлка", "Ёлка", true},
        {"a\xff", "A\xff", true}, // stray bytes stay as they are
        {"a\xc3", "A\xc3", true},
        {"file1", "file2", false},
    };
    // foldedName of both names must compare equal exactly when the case says they are the same.
    for (const auto& c : cases) {
        EXPECT_EQ(foldedName(c.a) == foldedName(c.b), c.same) << c.a << " / " << c.b;
    }
}

TEST(NameFolding, PairsByFoldedNameOnlyWhereTheFolderFolds) {
    const auto source = entries({"BERICHT.TXT", "Bericht.txt", "bericht.txt", "Neu.txt", "x"});
    const auto dest = entries({"bericht.txt", "neu.txt", "alt.txt", "x"});
    // Sorted: source BERICHT.TXT, Bericht.txt, Neu.txt, bericht.txt, x;
    //         dest   alt.txt, bericht.txt, neu.txt, x.
    for (const bool folds : {false, true}) {
        // The callback answers whether the destination folder folds; p.folds reports the answer it
        // got.
        const Pairing p = pairEntries(source, dest, [&] { return folds; });
        EXPECT_EQ(p.folds, folds);
        if (folds) {
            // BERICHT.TXT comes first among its spellings, so it pairs with dest 1 and takes the
            // name: Bericht.txt and bericht.txt are shadowed, with takenBy 0, and get no dest;
            // Neu.txt pairs with neu.txt (2); only alt.txt stays unpaired.
            EXPECT_EQ(p.destOf, (std::vector<int>{1, -1, 2, -1, 3}));
            EXPECT_EQ(p.shadowed, (std::vector<bool>{false, true, false, true, false}));
            EXPECT_EQ(p.takenBy, (std::vector<int>{-1, 0, -1, 0, -1}));
            EXPECT_EQ(p.destPaired, (std::vector<bool>{false, true, true, true}));
        } else {
            // Without folding only exact names pair: bericht.txt with dest 1 and x with dest 3;
            // Neu.txt misses neu.txt.
            EXPECT_EQ(p.destOf, (std::vector<int>{-1, -1, -1, 1, 3}));
            EXPECT_EQ(p.shadowed, (std::vector<bool>(5, false)));
            EXPECT_EQ(p.destPaired, (std::vector<bool>{false, true, false, true}));
        }
    }
}

TEST(NameFolding, AsksTheFolderOnlyWhenNamesDifferInCaseAlone) {
    bool asked = false;
    const auto ask = [&] {
        asked = true;
        return true;
    };
    (void)pairEntries(entries({"a", "b"}), entries({"a", "c"}), ask);
    // No two names differ in case alone, so the folder is not asked.
    EXPECT_FALSE(asked);
    (void)pairEntries(entries({"a", "B"}), entries({"a", "b"}), ask);
    // "B" and "b" differ in case alone, so the folder is asked.
    EXPECT_TRUE(asked);
    asked = false;
    (void)pairEntries(entries({"a", "A"}), {}, ask);
    // Two source names differing in case alone are enough to ask, even with no destination
    // entries.
    EXPECT_TRUE(asked);
}

TEST(TimeResolution, TheStepExplainsWhatTheMediumKept) {
    const std::int64_t set = probeTime(); // odd seconds and 12.345678 ms
    const std::int64_t second = 1000000000;
    // whole is set cut to whole seconds; as set holds odd seconds, a two-second medium cuts it to
    // whole - second or rounds it up to whole + second.
    const std::int64_t whole = set / second * second;
    const struct {
        std::int64_t read;
        std::int64_t step;
        const char* what;
    } cases[] = {
        {set, 1, "kept to the nanosecond"},
        {set / 100 * 100, 100, "NTFS, SMB: 100 ns"},
        {set / 1000 * 1000, 1000, "microseconds"},
        {whole + 10000000, 10000000, "exFAT: 10 ms"},
        {whole, second, "whole seconds, cut"},
        {whole - second, 2 * second, "FAT: two seconds, cut"},
        {whole + second, 2 * second, "two seconds, rounded up"},
        {set + 5 * second, 1, "the time was not kept at all"},
    };
    for (const auto& c : cases) {
        // stepExplaining gives the step that turns set into what was read back; with 12.345678 ms
        // in set, a 10 ms step reads whole + 10000000, and a read 5 s away gives 1.
        EXPECT_EQ(stepExplaining(set, c.read), c.step) << c.what;
    }
}
