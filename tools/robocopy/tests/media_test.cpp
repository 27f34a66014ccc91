// The built program onto the file systems offices back up onto, each mounted
// for the test by media/setup.sh (FUSE implementations on loop devices, sshfs
// against a local sshd, a local Samba share through smbnetfs): a first copy,
// an unchanged re-run that copies nothing, names that differ only in case,
// and a mirror after a case-only rename.
#include "support.hpp"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace rctest;

namespace {

// The options of every run: no header, summary, folder lines or progress,
// so that the output holds only file lines and errors; no waiting on retries.
const std::vector<std::string> quiet = {"/NJH", "/NJS", "/NDL", "/NP", "/R:0", "/W:0"};

std::string shellQuoted(const std::string& text) {
    return "'" + text + "'";
}

// One medium mounted below a temporary folder for the life of the object.
class Medium {
  public:
    explicit Medium(const std::string& name) {
        const std::string setup = std::string(MEDIA_SCRIPTS) + "/setup.sh";
        if (std::system((setup + " " + shellQuoted(dir_.path()) + " " + name + " >" +
                         shellQuoted(dir_ / "setup.log") + " 2>&1")
                            .c_str()) != 0) {
            why_ = "media/setup.sh failed";
            return;
        }
        std::ifstream status(dir_ / "media");
        std::string medium, path;
        while (status >> medium && std::getline(status >> std::ws, path)) {
            if (medium != name) {
                continue;
            }
            if (path.rfind("- ", 0) == 0) {
                why_ = path.substr(2);
            } else {
                path_ = path;
            }
        }
        if (path_.empty() && why_.empty()) {
            why_ = "media/setup.sh did not report " + name;
        }
    }
    ~Medium() {
        (void)std::system(
            (std::string(MEDIA_SCRIPTS) + "/teardown.sh " + shellQuoted(dir_.path())).c_str());
    }
    Medium(const Medium&) = delete;
    Medium& operator=(const Medium&) = delete;

    // The mounted folder, or empty with the reason in why().
    const std::string& path() const { return path_; }
    const std::string& why() const { return why_; }

  private:
    TempDir dir_;
    std::string path_, why_;
};

// Whether the medium at "root" takes two names that differ only in case as one.
bool foldsCase(const std::string& root) {
    writeFile(root + "/Probe.case", "x");
    const bool folds = exists(root + "/pROBE.CASE");
    unlink((root + "/Probe.case").c_str());
    return folds;
}

// File lines ("New File", "Newer", ...) in the output of a quiet run.
std::vector<std::string> fileLines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.find("ERROR") == std::string::npos && line.find('\t') != std::string::npos &&
            line.find("letter case") == std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

class Media : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        medium_ = std::make_unique<Medium>(GetParam());
        if (medium_->path().empty()) {
            GTEST_SKIP() << GetParam() << ": " << medium_->why();
        }
        dst_ = medium_->path() + "/Sicherung";
    }
    void TearDown() override {
        (void)std::system(("rm -rf " + shellQuoted(dst_)).c_str());
        medium_.reset();
    }

    RunResult run(const std::vector<std::string>& extra = {"/E"}) {
        std::vector<std::string> args = {src_.path(), dst_};
        args.insert(args.end(), quiet.begin(), quiet.end());
        args.insert(args.end(), extra.begin(), extra.end());
        return runProgram(args);
    }
    std::string src(const std::string& relative) const { return src_ / relative; }

    TempDir src_;
    std::unique_ptr<Medium> medium_;
    std::string dst_;
};

// An office's folder: umlauts, blanks, a read-only file, sub-folders, times
// with fractions of a second that no medium here keeps in full.
TEST_P(Media, FirstCopyArrivesWholeAndAnUnchangedRerunCopiesNothing) {
    writeFile(src("Angebot Müller 2024.docx"), pattern(70000, 1));
    writeFile(src("Übersicht Straße.xlsx"), pattern(3000, 2));
    writeFile(src("Rechnungen/Q1 Jänner/rechnung 001.pdf"), pattern(250000, 3));
    writeFile(src("Rechnungen/Q1 Jänner/leer.txt"), "");
    writeFile(src("Fotos/Sommerfest (2023)/bild 1.jpg"), pattern(120000, 4));
    writeFile(src("Verträge/nur lesen.txt"), "unterschrieben");
    std::int64_t t = 1700000001;
    for (const char* name :
         {"Angebot Müller 2024.docx", "Übersicht Straße.xlsx",
          "Rechnungen/Q1 Jänner/rechnung 001.pdf", "Rechnungen/Q1 Jänner/leer.txt",
          "Fotos/Sommerfest (2023)/bild 1.jpg", "Verträge/nur lesen.txt"}) {
        setMtime(src(name), t += 3601, 987654321);
    }
    chmod(src("Verträge/nur lesen.txt").c_str(), 0444);

    const RunResult first = run();
    EXPECT_EQ(first.code, 1) << first.output;
    EXPECT_EQ(snapshot(dst_), snapshot(src_.path()));

    const RunResult again = run();
    EXPECT_EQ(again.code, 0) << again.output;
    EXPECT_TRUE(fileLines(again.output).empty()) << again.output;
    // A dry run, which may write nothing to find out the medium's step, agrees.
    const RunResult listed = run({"/E", "/L"});
    EXPECT_EQ(listed.code, 0) << listed.output;
    EXPECT_TRUE(fileLines(listed.output).empty()) << listed.output;

    // A file really changed is still seen, and /FFT keeps its meaning.
    writeFile(src("Übersicht Straße.xlsx"), pattern(3000, 5));
    setMtime(src("Übersicht Straße.xlsx"), 1800000000, 1);
    const RunResult changed = run({"/E", "/FFT"});
    EXPECT_EQ(changed.code, 1) << changed.output;
    EXPECT_EQ(fileLines(changed.output).size(), 1u) << changed.output;
    EXPECT_EQ(snapshot(dst_), snapshot(src_.path()));
}

// Of names that fold to one, the first in byte order is copied and the others
// fail; nothing of one lands under another's name, on later runs neither.
TEST_P(Media, NamesDifferingOnlyInCaseAreNeverMerged) {
    writeFile(src("BERICHT.TXT"), "upper");
    writeFile(src("Bericht.txt"), "capital");
    writeFile(src("bericht.txt"), "lower");
    writeFile(src("Ordner/a.txt"), "from Ordner");
    writeFile(src("Ordner/nur in Ordner.txt"), "only");
    writeFile(src("ordner/a.txt"), "from ordner");
    writeFile(src("ordner/nur in ordner.txt"), "only lower");
    writeFile(src("Daten"), "a file");
    writeFile(src("daten/inhalt.txt"), "a folder");
    const bool folds = foldsCase(medium_->path());

    for (int round = 0; round < 2; ++round) {
        const RunResult result = run();
        std::map<std::string, std::string> expected = snapshot(src_.path());
        if (folds) {
            EXPECT_EQ(result.code, round == 0 ? 9 : 8) << result.output;
            for (const char* loser : {"Bericht.txt", "bericht.txt", "ordner/", "daten/"}) {
                EXPECT_EQ(occurrences(result.output, "/" + std::string(loser) + "\n"), 1)
                    << loser << "\n"
                    << result.output;
            }
            for (const char* gone : {"Bericht.txt", "bericht.txt", "ordner", "ordner/a.txt",
                                     "ordner/nur in ordner.txt", "daten", "daten/inhalt.txt"}) {
                expected.erase(gone);
            }
        } else {
            EXPECT_EQ(result.code, round == 0 ? 1 : 0) << result.output;
        }
        EXPECT_EQ(snapshot(dst_), expected) << "round " << round;
    }
}

// A file and a folder renamed in case only: the backup follows without losing
// either, and the next run finds nothing to do. A file left out by /XF keeps
// its old name.
TEST_P(Media, MirrorAfterACaseOnlyRename) {
    writeFile(src("bericht.txt"), "content");
    writeFile(src("Ordner/a.txt"), "inside");
    writeFile(src("notiz.txt"), "excluded later");
    setMtime(src("bericht.txt"), 1700000001, 5);
    ASSERT_LT(run({"/MIR"}).code, 8);

    ASSERT_EQ(rename(src("bericht.txt").c_str(), src("Bericht.txt").c_str()), 0);
    ASSERT_EQ(rename(src("Ordner").c_str(), src("ORDNER").c_str()), 0);
    ASSERT_EQ(rename(src("notiz.txt").c_str(), src("Notiz.txt").c_str()), 0);
    std::map<std::string, std::string> expected = snapshot(src_.path());
    expected.erase("Notiz.txt");
    expected["notiz.txt"] = "f:excluded later";
    for (int round = 0; round < 2; ++round) {
        const RunResult mirrored = run({"/MIR", "/XF", "Notiz.txt"});
        EXPECT_LT(mirrored.code, 8) << mirrored.output;
        if (round == 1) {
            EXPECT_EQ(mirrored.code, 0) << mirrored.output;
        }
        EXPECT_EQ(snapshot(dst_), expected) << mirrored.output;
    }
}

// A move checks that the copy holds the source's time before the source goes;
// on a medium that keeps coarser times it is that time at the medium's step.
TEST_P(Media, MoveOntoTheMedium) {
    writeFile(src("Scan 0815.pdf"), pattern(90000, 6));
    setMtime(src("Scan 0815.pdf"), 1700000001, 987654321);
    const std::map<std::string, std::string> before = snapshot(src_.path());
    const RunResult moved = run({"/MOV"});
    EXPECT_EQ(moved.code, 1) << moved.output;
    EXPECT_EQ(snapshot(dst_), before);
    EXPECT_FALSE(exists(src("Scan 0815.pdf")));
}

INSTANTIATE_TEST_SUITE_P(OfficeMedia, Media, ::testing::Values("exfat", "ntfs", "sshfs", "smb"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
