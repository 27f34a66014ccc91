// Our logs read the way common third-party log readers read robocopy's: the
// header fields one by one, the file lines split on tabs, the summary table
// by its labels and the last lines counted from the end, UTF-16 logs decoded
// by their byte-order mark.
#include "support.hpp"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

using namespace rctest;

namespace {

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    return fields;
}

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    return first == std::string::npos
               ? ""
               : text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A log as a UTF-16 reader sees it: a byte-order mark, then little-endian
// units. Only the first 128 code points are decoded; others become "?".
std::string fromUtf16(const std::string& bytes, int& marks) {
    marks = 0;
    std::string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const unsigned unit =
            static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (unit == 0xFEFF) {
            ++marks;
            continue;
        }
        text += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return text;
}

// The header between the first two rules of a job: "Label : value" lines,
// values continued on lines that start with a tab and a colon. Any other
// line that is not blank stops the reader, as strict readers do.
std::map<std::string, std::vector<std::string>> readHeader(const std::vector<std::string>& lines,
                                                           std::size_t first, bool& strictOk) {
    std::map<std::string, std::vector<std::string>> fields;
    strictOk = true;
    std::string last;
    int rules = 0;
    for (std::size_t i = first; i < lines.size() && rules < 3; ++i) {
        const std::string& line = lines[i];
        if (line.starts_with("-----")) {
            ++rules;
            continue;
        }
        if (rules < 2 || trim(line).empty()) {
            continue;
        }
        const auto colon = line.find(" : ");
        if (line.starts_with("\t    : ") && !last.empty()) {
            fields[last].push_back(line.substr(7));
        } else if (colon != std::string::npos && colon <= 9) {
            last = trim(line.substr(0, colon));
            fields[last].push_back(line.substr(colon + 3));
        } else {
            strictOk = false;
        }
    }
    return fields;
}

struct FileLine {
    std::string tag, size, path;
};

// File lines: tab-separated, the class in the second field, the size (and
// with /TS the time stamp after a blank) in the fourth, the name last.
std::vector<FileLine> readFileLines(const std::vector<std::string>& lines) {
    std::vector<FileLine> out;
    for (const auto& line : lines) {
        const auto fields = splitTabs(line);
        if (fields.size() == 5 && fields[0].empty() && fields[2].empty()) {
            // Progress after the name ends at the first carriage return.
            out.push_back(
                {trim(fields[1]), trim(fields[3]), fields[4].substr(0, fields[4].find('\r'))});
        }
    }
    return out;
}

// The figures of a summary row, by its label.
std::vector<std::string> row(const std::string& line) {
    std::istringstream words(line.substr(line.find(':') + 1));
    std::vector<std::string> cells;
    for (std::string word; words >> word;) {
        cells.push_back(word);
    }
    return cells;
}

class Readers : public ::testing::Test {
  protected:
    void SetUp() override {
        writeFile(dir_ / "src/a.txt", "alpha");
        writeFile(dir_ / "src/sub/b.txt", pattern(600000));
        writeFile(dir_ / "src/sub/c d.txt", "name with a blank");
        writeFile(dir_ / "dst/extra.txt", "extra");
    }
    RunResult run(std::vector<std::string> options) {
        std::vector<std::string> args = {dir_ / "src", dir_ / "dst", "/R:0", "/W:0"};
        args.insert(args.end(), options.begin(), options.end());
        return runProgram(args);
    }
    TempDir dir_;
};

} // namespace

TEST_F(Readers, HeaderFieldsOneByOne) {
    run({"/MIR", "/NP", "/LOG:" + (dir_ / "run.log"), "/XF", "*.tmp", "*.bak", "/XD", "cache"});
    bool strictOk = false;
    const auto fields = readHeader(splitLines(readFile(dir_ / "run.log")), 0, strictOk);
    EXPECT_TRUE(strictOk);
    const std::vector<std::string> known = {"Started",   "Source",   "Dest",   "Files",
                                            "Exc Files", "Exc Dirs", "Options"};
    for (const auto& [label, values] : fields) {
        EXPECT_NE(std::find(known.begin(), known.end(), label), known.end()) << label;
    }
    EXPECT_EQ(fields.at("Source"), std::vector<std::string>{dir_ / "src/"});
    EXPECT_EQ(fields.at("Dest"), std::vector<std::string>{dir_ / "dst/"});
    EXPECT_EQ(fields.at("Exc Files"), (std::vector<std::string>{"*.tmp", "*.bak"}));
    EXPECT_EQ(fields.at("Exc Dirs"), std::vector<std::string>{"cache"});
    EXPECT_EQ(fields.count("Log File"), 0u);
    EXPECT_NE(fields.at("Options")[0].find("/MIR"), std::string::npos);
}

TEST_F(Readers, FileLinesSplitOnTabs) {
    const struct {
        std::vector<std::string> options;
        bool fullPaths;
        bool stamps;
    } cases[] = {
        {{"/MIR"}, false, false},
        {{"/MIR", "/NDL"}, true, false},
        {{"/MIR", "/FP", "/TS"}, true, true},
        {{"/MIR", "/TS", "/BYTES", "/NP"}, false, true},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(dir_ / "dst");
        writeFile(dir_ / "dst/extra.txt", "extra");
        auto options = c.options;
        options.push_back("/LOG:" + (dir_ / "run.log"));
        run(options);
        const auto lines = readFileLines(splitLines(readFile(dir_ / "run.log")));
        std::map<std::string, FileLine> byName;
        for (const auto& line : lines) {
            const std::string name = line.path.substr(line.path.find_last_of('/') + 1);
            EXPECT_EQ(line.path.find('/') == 0, c.fullPaths) << line.path;
            byName[name] = line;
        }
        ASSERT_EQ(byName.size(), 4u) << c.options.size();
        EXPECT_EQ(byName["a.txt"].tag, "New File");
        EXPECT_EQ(byName["extra.txt"].tag, "*EXTRA File");
        if (c.fullPaths) {
            EXPECT_EQ(byName["c d.txt"].path, dir_ / "src/sub/c d.txt");
            EXPECT_EQ(byName["extra.txt"].path, dir_ / "dst/extra.txt");
        }
        // The size column sums as plain numbers; the stamp follows a blank.
        const std::string size = byName["b.txt"].size;
        EXPECT_EQ(size.substr(0, size.find(' ')), "600000");
        EXPECT_EQ(size.find(' ') != std::string::npos, c.stamps) << size;
    }
}

TEST_F(Readers, SummaryByLabelAndLastLinesFromTheEnd) {
    const std::string log = dir_ / "run.log";
    run({"/E", "/LOG:" + log});
    const auto copied = splitLines(readFile(log));
    ASSERT_GE(copied.size(), 10u);
    const std::size_t n = copied.size();
    // Counted from the end: Ended, the two Speed lines, two blank lines, Times.
    EXPECT_TRUE(copied[n - 1].empty());
    EXPECT_TRUE(copied[n - 2].starts_with("   Ended : "));
    EXPECT_TRUE(copied[n - 3].ends_with(" MegaBytes/min."));
    EXPECT_TRUE(copied[n - 4].ends_with(" Bytes/sec."));
    EXPECT_TRUE(copied[n - 5].empty() && copied[n - 6].empty());
    EXPECT_TRUE(copied[n - 7].starts_with("   Times : "));
    EXPECT_TRUE(copied[n - 8].starts_with("   Bytes : "));
    EXPECT_EQ(row(copied[n - 9]), (std::vector<std::string>{"3", "3", "0", "0", "0", "1"}));
    EXPECT_EQ(row(copied[n - 10]), (std::vector<std::string>{"2", "1", "1", "0", "0", "0"}));

    // Nothing to copy: no speed, Ended right after Times; appended to the same log.
    run({"/E", "/LOG+:" + log});
    const auto rerun = splitLines(readFile(log));
    const std::size_t m = rerun.size();
    EXPECT_TRUE(rerun[m - 2].starts_with("   Ended : "));
    EXPECT_TRUE(rerun[m - 3].starts_with("   Times : "));
    EXPECT_EQ(row(rerun[m - 5]), (std::vector<std::string>{"3", "0", "3", "0", "0", "1"}));
    EXPECT_EQ(occurrences(readFile(log), "  Started : "), 2);

    // A list-only run has no speed lines either.
    run({"/MIR", "/L", "/LOG:" + log});
    const auto listed = splitLines(readFile(log));
    EXPECT_TRUE(listed[listed.size() - 3].starts_with("   Times : "));
    EXPECT_EQ(readFile(log).find("Speed"), std::string::npos);
}

TEST_F(Readers, UnicodeLogsAreUtf16WithOneByteOrderMark) {
    writeFile(dir_ / "src/Grüße.txt", "umlauts");
    writeFile(dir_ / "src/bad\xff.txt", "not UTF-8");
    const std::string log = dir_ / "run.log";
    run({"/E", "/NP", "/UNILOG:" + log});
    const std::string first = readFile(log);
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first.substr(0, 2), "\xFF\xFE");
    EXPECT_NE(first.find(std::string("G\0r\0\xFC\0\xDF\0"
                                     "e\0",
                                     10)),
              std::string::npos);
    EXPECT_NE(first.find(std::string("d\0\xFD\xFF.\0", 6)), std::string::npos); // U+FFFD

    run({"/E", "/NP", "/UNILOG+:" + log});
    int marks = 0;
    const std::string text = fromUtf16(readFile(log), marks);
    EXPECT_EQ(marks, 1);
    EXPECT_EQ(occurrences(text, "  Started : "), 2);
    const auto lines = splitLines(text);
    EXPECT_TRUE(lines[lines.size() - 2].starts_with("   Ended : "));
    bool strictOk = false;
    EXPECT_EQ(readHeader(lines, 0, strictOk).at("Source")[0], dir_ / "src/");
    EXPECT_TRUE(strictOk);
}
