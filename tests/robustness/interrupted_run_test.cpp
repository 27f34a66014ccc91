// Runs of the built program with the real copy program that end in ways nobody planned:
// a signal at the question or during the copy, a target root that is missing or on a disk
// that is not mounted, a link planted as the target folder, a copy that leaves mismatches.
// The month's backup counts as made only after a complete copy; the next run makes it.
#include "tests/robustness/process.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uid_t nobody = 65534;

// The program started with standard input from a pipe the test holds open, so that it
// waits at its question; in a process group of its own, as a terminal's foreground job.
class ProgramRun {
  public:
    ProgramRun(const fs::path& folder, bool asNobody,
               const std::vector<std::string>& environment = {})
        : out_(folder.parent_path() / (folder.filename().string() + ".out")),
          err_(folder.parent_path() / (folder.filename().string() + ".err")) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            throw std::runtime_error("pipe");
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setpgid(0, 0);
            const int o = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(pipeFds[0], 0);
            ::dup2(o, 1);
            ::dup2(e, 2);
            ::close(pipeFds[1]);
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            for (const std::string& entry : environment) {
                ::putenv(::strdup(entry.c_str()));
            }
            if (asNobody &&
                (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
                ::_exit(125);
            }
            if (::chdir(folder.c_str()) != 0) {
                ::_exit(126);
            }
            const std::string program = (folder / "datensicherung").string();
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::setpgid(pid_, pid_);
        ::close(pipeFds[0]);
        in_ = pipeFds[1];
    }
    ~ProgramRun() {
        if (pid_ > 0 && !ended_) {
            ::killpg(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (in_ >= 0) {
            ::close(in_);
        }
    }

    pid_t pid() const { return pid_; }
    std::string out() const { return robust::readFile(out_); }
    std::string err() const { return robust::readFile(err_); }
    void answer(const std::string& text) { (void)!::write(in_, text.data(), text.size()); }

    // Waits until the output holds the text; false after the limit.
    bool waitFor(const std::string& text, std::chrono::milliseconds limit = 30s) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (out().find(text) != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }

    // The raw wait status once the program ended; -1 when it did not end in time.
    int finish(std::chrono::seconds limit = 60s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                return status;
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }

  private:
    fs::path out_;
    fs::path err_;
    pid_t pid_ = -1;
    int in_ = -1;
    bool ended_ = false;
};

// The processes whose parent is `parent`.
std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent) {
            children.push_back(std::stoi(name));
        }
    }
    return children;
}

bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return false;
    }
    const auto close = line.rfind(')');
    return close != std::string::npos && line.size() > close + 2 && line[close + 2] != 'Z';
}

// The files below a folder, but for the copy program's temporary files: one it was
// writing when a signal ended it stays behind (the copy program's concern).
std::size_t filesBelow(const fs::path& root) {
    std::size_t n = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        const bool temporary = it->path().filename().string().rfind(".~copy.", 0) == 0;
        n += it->is_regular_file() && !temporary ? 1 : 0;
    }
    return n;
}

class TargetRun : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("ds-interrupt-" + std::to_string(getpid()) + "-" +
                                            std::to_string(std::random_device{}()));
        fs::create_directories(dir_ / "run");
        fs::copy_file(DS_BINARY, run() / "datensicherung");
        fs::copy_file(ROBOCOPY_EXE, run() / "ROBOCOPY.exe");
        fs::create_directories(run() / "ziel");
        fs::permissions(dir_, fs::perms::all); // the unprivileged runs reach their folder
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path run() const { return dir_ / "run"; }

    void jobFile(const std::string& root, const std::string& arguments = "/E") const {
        robust::writeFile(run() / "datensicherung.txt",
                          "quelle\r\n" + root + "\r\n*.*\r\n" + arguments + "\r\n");
    }
    void sourceFiles(int count) const {
        for (int i = 0; i < count; ++i) {
            robust::writeFile(run() / "quelle" / ("d" + std::to_string(i % 50)) /
                                  ("f" + std::to_string(i) + ".txt"),
                              std::string(200, 'x'));
        }
    }
    // Everything below the run's folder belongs to the unprivileged user.
    void handOverTo(uid_t user) const {
        for (const auto& entry : fs::recursive_directory_iterator(run())) {
            (void)!::lchown(entry.path().c_str(), user, user);
        }
        (void)!::lchown(run().c_str(), user, user);
    }
    // A whole run answering Yes, then Enter at the message.
    robust::Finished backup(const std::vector<std::string>& environment = {}) const {
        ProgramRun r(run(), false, environment);
        r.answer("j\n\n");
        const int status = r.finish();
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, r.out(), r.err()};
    }

    fs::path dir_;
};

const std::string month = robust::todaysMonthFolder();
const std::string mark = month + "-unvollstaendig";

enum class Moment { question, copy };

struct Interruption {
    const char* name;
    int signal;
    Moment moment;
    bool toTheGroup; // as Ctrl+C at a terminal: the program and what it started
    bool asNobody;
};

void PrintTo(const Interruption& c, std::ostream* os) {
    *os << c.name;
}

class InterruptedRun : public TargetRun, public ::testing::WithParamInterface<Interruption> {};

TEST_P(InterruptedRun, LeavesTheMonthToTheNextRun) {
    const auto& c = GetParam();
    if (c.asNobody && ::geteuid() != 0) {
        GTEST_SKIP() << "running as another user needs root";
    }
    constexpr std::size_t manyFiles = 8000; // a copy that takes a while
    sourceFiles(c.moment == Moment::copy ? manyFiles : 3);
    // A copy that writes nothing to the program (its lines go to a log) is not ended by
    // a closed output: only the system can stop it once SIGKILL has ended the program.
    const bool quietCopy = c.moment == Moment::copy && c.signal == SIGKILL;
    const fs::path copyLog = run() / "kopie.log";
    jobFile("ziel", quietCopy ? "/E /LOG:" + copyLog.string() : "/E");
    if (c.asNobody) {
        handOverTo(nobody);
    }

    std::vector<pid_t> copies;
    int status = -1;
    {
        ProgramRun r(run(), c.asNobody);
        if (c.moment == Moment::question) {
            ASSERT_TRUE(r.waitFor("durchf")) << r.out() << r.err();
        } else {
            r.answer("j\n");
            if (quietCopy) {
                for (int i = 0;
                     i < 100 && robust::readFile(copyLog).find("Started :") == std::string::npos;
                     ++i) {
                    std::this_thread::sleep_for(100ms);
                }
            } else {
                ASSERT_TRUE(r.waitFor("Started :")) << r.out() << r.err();
            }
            copies = childrenOf(r.pid());
            ASSERT_EQ(copies.size(), 1u) << "the copy program runs";
        }
        ASSERT_TRUE(copies.empty() || running(copies[0]))
            << "the copy ended before the signal could be sent:\n"
            << r.out();
        if (c.toTheGroup) {
            ::killpg(r.pid(), c.signal);
        } else {
            ::kill(r.pid(), c.signal);
        }
        status = r.finish();
        ASSERT_NE(status, -1) << "the program ended";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
            << status << r.err()
            << r.out().substr(r.out().size() > 2000 ? r.out().size() - 2000 : 0);
        if (c.signal != SIGKILL) {
            const std::string why = std::string("abgebrochen durch SIG") + ::sigabbrev_np(c.signal);
            EXPECT_NE(r.err().find(why), std::string::npos) << r.err();
            if (c.moment == Moment::copy) {
                EXPECT_NE(r.err().find("ebenfalls beendet"), std::string::npos) << r.err();
            }
            EXPECT_EQ(r.out().find("erledigt"), std::string::npos) << r.out();
        }
        for (const pid_t copy : copies) {
            if (c.signal == SIGKILL) {
                // Nothing can pass SIGKILL on: the system stops the copy once the program
                // is gone, rather than let it write on unseen.
                for (int i = 0; i < 50 && running(copy); ++i) {
                    std::this_thread::sleep_for(100ms);
                }
                EXPECT_FALSE(running(copy)) << "the copy program ended with the program";
                ::kill(copy, SIGKILL); // never left behind by a failed test
                std::this_thread::sleep_for(100ms);
            } else {
                EXPECT_FALSE(running(copy)) << "the copy program was stopped too";
            }
        }
    }
    EXPECT_TRUE(fs::is_directory(run() / "ziel" / month));
    EXPECT_TRUE(fs::is_directory(run() / "ziel" / mark)) << "the month is not made yet";
    if (c.moment == Moment::copy) {
        EXPECT_LT(filesBelow(run() / "ziel" / month), manyFiles) << "stopped during the copy";
    }

    // The next run takes the month folder again and completes it.
    const auto second = backup();
    EXPECT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_NE(second.out.find("nach ziel\\" + month + " erledigt."), std::string::npos)
        << second.out;
    EXPECT_EQ(filesBelow(run() / "ziel" / month), filesBelow(run() / "quelle"));
    EXPECT_FALSE(fs::exists(run() / "ziel" / mark));

    // Only then do the weekday folders take over.
    const auto third = backup();
    EXPECT_NE(third.out.find("nach ziel\\" + robust::todaysWeekdayFolder() + " erledigt."),
              std::string::npos)
        << third.out;
}

INSTANTIATE_TEST_SUITE_P(
    Signals, InterruptedRun,
    ::testing::Values(
        Interruption{"CtrlCAtTheQuestion", SIGINT, Moment::question, true, false},
        Interruption{"SigtermAtTheQuestion", SIGTERM, Moment::question, false, false},
        Interruption{"SighupAtTheQuestion", SIGHUP, Moment::question, false, false},
        Interruption{"SigkillAtTheQuestion", SIGKILL, Moment::question, false, false},
        Interruption{"CtrlCDuringTheCopy", SIGINT, Moment::copy, true, false},
        Interruption{"SigtermToTheProgramDuringTheCopy", SIGTERM, Moment::copy, false, false},
        Interruption{"SighupToTheProgramDuringTheCopy", SIGHUP, Moment::copy, false, false},
        Interruption{"SigintToTheProgramDuringTheCopy", SIGINT, Moment::copy, false, false},
        Interruption{"SigkillDuringTheCopy", SIGKILL, Moment::copy, false, false},
        Interruption{"SigtermDuringTheCopyAsAnotherUser", SIGTERM, Moment::copy, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The disk as a power cut would leave it: the target root is a file system on a loop
// device, and its image is copied the moment the program shows something. What the file
// system has not yet written to its device (it commits every few seconds) is not in the
// copy; e2fsck replays the journal as a mount after the power cut would.
class DiskImage {
  public:
    DiskImage(const fs::path& image, const fs::path& at) : image_(image), at_(at) {
        if (::geteuid() != 0) {
            why_ = "mounting a disk image needs root";
            return;
        }
        if (std::system(("truncate -s 16M '" + image.string() + "' && mkfs.ext4 -q -F '" +
                         image.string() + "' >/dev/null 2>&1 && mount -o loop '" + image.string() +
                         "' '" + at.string() + "' 2>/dev/null")
                            .c_str()) != 0) {
            why_ = "no ext4 image could be made and mounted (e2fsprogs, loop devices)";
            return;
        }
        mounted_ = true;
        fs::permissions(at, fs::perms::all);
    }
    ~DiskImage() {
        if (mounted_) {
            (void)!std::system(("umount '" + at_.string() + "'").c_str());
        }
    }
    const std::string& whyNot() const { return why_; }

    // The names in a folder of the image as it is on the device now.
    std::string namesOnTheDevice(const std::string& folder) const {
        const fs::path copy = image_.string() + ".jetzt";
        fs::copy_file(image_, copy, fs::copy_options::overwrite_existing);
        const fs::path listing = image_.string() + ".ls";
        (void)!std::system(("e2fsck -fy '" + copy.string() + "' >/dev/null 2>&1; debugfs -R 'ls " +
                            folder + "' '" + copy.string() + "' > '" + listing.string() +
                            "' 2>/dev/null")
                               .c_str());
        return robust::readFile(listing);
    }

  private:
    fs::path image_;
    fs::path at_;
    bool mounted_ = false;
    std::string why_;
};

// The mark is on the disk before the question (and so before the copy); it is gone from
// the disk, and the copy is on it, when the run says "erledigt".
TEST_F(TargetRun, TheMonthsMarkIsOnTheDiskBeforeTheCopyAndGoneWhenDone) {
    const DiskImage disk(dir_ / "platte.img", run() / "ziel");
    if (!disk.whyNot().empty()) {
        GTEST_SKIP() << disk.whyNot();
    }
    sourceFiles(3);
    jobFile("ziel");
    ProgramRun r(run(), false);
    ASSERT_TRUE(r.waitFor("durchf")) << r.out() << r.err();
    const std::string atTheQuestion = disk.namesOnTheDevice("/");
    EXPECT_NE(atTheQuestion.find(mark), std::string::npos) << atTheQuestion;
    EXPECT_NE(atTheQuestion.find(" " + month + " "), std::string::npos) << atTheQuestion;
    r.answer("j\n");
    ASSERT_TRUE(r.waitFor("erledigt.")) << r.out() << r.err();
    const std::string whenDone = disk.namesOnTheDevice("/");
    EXPECT_EQ(whenDone.find(mark), std::string::npos) << whenDone;
    const std::string copied = disk.namesOnTheDevice("/" + month + "/d0");
    EXPECT_NE(copied.find("f0.txt"), std::string::npos) << "the copy is on the disk: " << copied;
    r.answer("\n");
    EXPECT_NE(r.finish(), -1);
}

// A target root that is not there, or lies on a disk that is not mounted, is never made
// on the disk below: the job ends with a message naming it, and nothing is made.
struct AbsentRoot {
    const char* name;
    std::string root;  // as the job names it
    std::string shown; // the folder the message names
};

void PrintTo(const AbsentRoot& c, std::ostream* os) {
    *os << c.name;
}

class AbsentTargetRoot : public TargetRun, public ::testing::WithParamInterface<AbsentRoot> {};

TEST_P(AbsentTargetRoot, FailsTheJobAndMakesNothing) {
    const auto& c = GetParam();
    sourceFiles(3);
    fs::create_directories(run() / "usb"); // the empty mount point the disk would hide
    robust::writeFile(dir_ / "fstab",
                      "/dev/sdz1 " + (run() / "usb").string() + " ext4 noauto,nofail 0 0\n");
    jobFile(c.root);
    const auto before = robust::snapshot(run());
    const auto result = backup({"DS_FSTAB=" + (dir_ / "fstab").string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("nicht gestartet: Zielordner " + c.shown +
                              " nicht gefunden (Laufwerk nicht angeschlossen?)!"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("durchf"), std::string::npos) << "no question";
    EXPECT_EQ(robust::snapshot(run()), before) << "nothing made";
}

INSTANTIATE_TEST_SUITE_P(
    Roots, AbsentTargetRoot,
    ::testing::Values(AbsentRoot{"Missing", "fehlt\\Sicherung", "fehlt\\Sicherung"},
                      AbsentRoot{"MissingLastLevel", "ziel\\Sicherung", "ziel\\Sicherung"},
                      AbsentRoot{"UnmountedMountPoint", "usb", "usb"},
                      AbsentRoot{"BelowAnUnmountedMountPoint", "usb\\Sicherung", "usb\\Sicherung"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TargetRun, ARootOnAnUnmountedDiskWithOldFoldersOnTheSystemDiskIsStillRefused) {
    sourceFiles(3);
    fs::create_directories(run() / "usb" / "Sicherung" / month);
    fs::create_directories(run() / "usb" / "Sicherung" / robust::todaysWeekdayFolder());
    robust::writeFile(dir_ / "fstab", "/dev/sdz1 " + (run() / "usb").string() + " ext4 noauto\n");
    jobFile("usb\\Sicherung");
    const auto result = backup({"DS_FSTAB=" + (dir_ / "fstab").string()});
    EXPECT_NE(result.out.find("Zielordner usb\\Sicherung nicht gefunden"), std::string::npos)
        << result.out;
    EXPECT_EQ(filesBelow(run() / "usb"), 0u);
}

// A colleague who can write in the target root plants a link as the weekday or month
// folder: the copy (here with /MIR) must not empty the folder it points to.
enum class LinkAs {
    weekday,       // the month is made; the link stands as today's weekday folder
    monthUnderWay, // the link stands as the month folder, whose mark is there
    newMonth,      // the link stands as the month folder before the month's first run
};

struct PlantedLink {
    const char* name;
    LinkAs as;
    bool asNobody;
};

void PrintTo(const PlantedLink& c, std::ostream* os) {
    *os << c.name;
}

class LinkAsTarget : public TargetRun, public ::testing::WithParamInterface<PlantedLink> {};

TEST_P(LinkAsTarget, IsRefusedAndTheFolderItPointsToIsKept) {
    const auto& c = GetParam();
    if (c.asNobody && ::geteuid() != 0) {
        GTEST_SKIP() << "running as another user needs root";
    }
    sourceFiles(3);
    jobFile("ziel", "/MIR");
    robust::writeFile(dir_ / "fremd" / "wichtig.txt", "wichtig");
    const std::string target = c.as == LinkAs::weekday ? robust::todaysWeekdayFolder() : month;
    if (c.as == LinkAs::monthUnderWay) {
        fs::create_directories(run() / "ziel" / mark);
    } else if (c.as == LinkAs::weekday) {
        fs::create_directories(run() / "ziel" / month);
    }
    fs::create_directory_symlink(dir_ / "fremd", run() / "ziel" / target);
    if (c.asNobody) {
        handOverTo(nobody);
    }
    ProgramRun r(run(), c.asNobody);
    r.answer("j\n\n");
    const int status = r.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << r.err();
    EXPECT_NE(r.out().find("nach ziel\\" + target + " nicht gestartet: Ordner ziel\\" + target +
                           " ist ein Verweis auf einen anderen Ort, kein eigener Ordner!"),
              std::string::npos)
        << r.out();
    EXPECT_EQ(robust::readFile(dir_ / "fremd" / "wichtig.txt"), "wichtig");
    EXPECT_EQ(filesBelow(dir_ / "fremd"), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkAsTarget,
    ::testing::Values(PlantedLink{"WeekdayFolder", LinkAs::weekday, false},
                      PlantedLink{"MonthFolderUnderWay", LinkAs::monthUnderWay, false},
                      PlantedLink{"MonthFolderBeforeTheMonth", LinkAs::newMonth, false},
                      PlantedLink{"WeekdayFolderAsAnotherUser", LinkAs::weekday, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A link planted as the month's mark beside a month that is made: no run can remove it,
// so taken as the mark it would send every run of the month to the month folder and
// never to the weekday folders.
TEST_F(TargetRun, ALinkAsTheMonthsMarkIsNoMark) {
    sourceFiles(3);
    jobFile("ziel");
    fs::create_directories(run() / "ziel" / month);
    fs::create_directories(dir_ / "fremd");
    fs::create_directory_symlink(dir_ / "fremd", run() / "ziel" / mark);
    const auto result = backup();
    EXPECT_NE(result.out.find("nach ziel\\" + robust::todaysWeekdayFolder() + " erledigt."),
              std::string::npos)
        << result.out;
    EXPECT_EQ(filesBelow(run() / "ziel" / month), 0u);
    EXPECT_TRUE(fs::is_empty(dir_ / "fremd"));
}

// A source folder whose name is a file in the target: the copy skips it (status 4, 5 with
// the files it copied). The
// run must not say "erledigt", and the month is not made.
TEST_F(TargetRun, ACopyWithMismatchesIsNotCalledDone) {
    sourceFiles(3);
    jobFile("ziel");
    robust::writeFile(run() / "ziel" / month / "d0", "eine Datei, wo die Quelle einen Ordner hat");
    fs::create_directories(run() / "ziel" / mark);
    const auto result = backup();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("nach ziel\\" + month +
                              " unvollständig: nicht alles wurde kopiert! (Rückgabewert 5)"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("erledigt"), std::string::npos);
    EXPECT_TRUE(fs::exists(run() / "ziel" / mark)) << "the month is still to be completed";
}

} // namespace
