/*
 * Test helpers for running a program as a child process and for checking the file trees it leaves
 * behind. Process forks a child, puts it in a process group of its own, and points its standard
 * streams at files in a scratch folder; finish then polls for the end or kills the whole group,
 * and reads the output back. A Gate holds children back until the test writes one byte for each of
 * them. snapshot, generateTree and the today's-folder helpers build the trees the tests compare
 * and predict the folder names the program picks.
 */
#include "tests/robustness/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <thread>

namespace robust {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& content) {
    // Creates missing parent folders first, so callers can write deep paths into trees that do not
    // exist yet; an existing file is truncated.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string readFile(const fs::path& path) {
    // A file that cannot be opened yields an empty string rather than an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Process::Process(const Launch& launch, int gate) {
    // The counter keeps scratch folders apart between Process objects of one test process; the pid
    // keeps them apart between test processes.
    static int counter = 0;
    scratch_ = fs::temp_directory_path() /
               ("ds-proc-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(scratch_);
    writeFile(scratch_ / "in", launch.input);
    const std::string in =
        launch.inputFrom.empty() ? (scratch_ / "in").string() : launch.inputFrom.string();
    const std::string out = (scratch_ / "out").string();
    const std::string err = (scratch_ / "err").string();
    // args must outlive execv, because argv holds pointers into its strings.
    std::vector<std::string> args{launch.program.string()};
    args.insert(args.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const std::string folder = launch.folder.string();

    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        // The child and the parent both set the group, so it exists before either goes on,
        // whichever runs first; without it an early kill of -pid_ could miss.
        setpgid(0, 0);
        if (gate >= 0) {
            char c;
            // Retries a read that fails, as one cut short by a signal; each child takes one byte
            // from the gate.
            while (::read(gate, &c, 1) < 0) {
            }
        }
        const int i = open(in.c_str(), O_RDONLY);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (i < 0 || o < 0 || e < 0 || chdir(folder.c_str()) != 0) {
            // 126 marks a failed redirect or chdir and 127 a failed exec; finish reports them as
            // ordinary exit codes.
            _exit(126);
        }
        dup2(i, 0);
        dup2(o, 1);
        dup2(e, 2);
        close(i);
        close(o);
        close(e);
        unsetenv("WAYLAND_DISPLAY");
        if (launch.display.empty()) {
            unsetenv("DISPLAY");
        } else {
            setenv("DISPLAY", launch.display.c_str(), 1);
        }
        if (launch.fileSizeLimit != 0) {
            const rlimit limit{launch.fileSizeLimit, launch.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
            // With SIGXFSZ ignored, a write past the limit returns an error, which the program
            // must handle, instead of killing it.
            signal(SIGXFSZ, SIG_IGN); // writes beyond the limit fail instead
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    setpgid(pid_, pid_);
}

Process::~Process() {
    if (pid_ > 0) {
        kill();
    }
    std::error_code ec;
    fs::remove_all(scratch_, ec);
}

void Process::kill() {
    if (pid_ <= 0) {
        return;
    }
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0); // SIGKILL cannot be ignored: this wait ends
    pid_ = -1;
}

Finished Process::finish(std::chrono::milliseconds limit) {
    Finished result;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(pid_, &status, WNOHANG);
        if (ended == pid_) {
            // A killed child is reported as 128 plus its signal, so SIGKILL gives 137.
            result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            pid_ = -1;
            break;
        }
        // Polls every 5 ms instead of blocking, so the deadline is kept; a run past it is killed
        // and reported as -2, while its output so far is still read.
        if (std::chrono::steady_clock::now() > deadline) {
            kill();
            result.exitCode = -2;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.out = readFile(scratch_ / "out");
    result.err = readFile(scratch_ / "err");
    return result;
}

Gate::Gate() {
    int fds[2];
    // Closed in every program started: the gate is only waited at before the start.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    read_ = fds[0];
    write_ = fds[1];
}

Gate::~Gate() {
    if (write_ >= 0) {
        close(write_);
    }
    close(read_);
}

void Gate::open(int waiting) {
    // One byte for each process waiting at the gate, all in one write.
    const std::string bytes(static_cast<std::size_t>(waiting), 'g');
    // A single write of up to PIPE_BUF bytes to a pipe is atomic, so no child can see part of the
    // bytes meant for the others.
    if (::write(write_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("the gate did not open");
    }
}

Finished runProgram(const Launch& launch, std::chrono::milliseconds limit) {
    // The Process destructor removes the scratch folder only after finish has read out and err.
    Process process(launch);
    return process.finish(limit);
}

std::map<std::string, std::string> snapshot(const fs::path& root, bool withTimes) {
    std::map<std::string, std::string> entries;
    std::error_code ec;
    // A root that does not exist, even as a dangling link, gives an empty map instead of an
    // exception.
    if (!fs::exists(fs::symlink_status(root, ec))) {
        return entries;
    }
    // The iterator does not enter linked folders by default, so a link shows up as one "l:" entry
    // and nothing outside the root is listed.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path& p = it->path();
        // Keys are relative and use '/', so "ziele/z1/x" is matched by the inside() prefix test of
        // the tests.
        const std::string key = p.lexically_relative(root).generic_string();
        const auto status = fs::symlink_status(p);
        if (fs::is_symlink(status)) {
            entries[key] = "l:" + fs::read_symlink(p).string();
        } else if (fs::is_directory(status)) {
            entries[key] = "d";
        } else {
            const std::string content = readFile(p);
            std::string description = "f:" + std::to_string(content.size()) + ":" +
                                      std::to_string(std::hash<std::string>{}(content));
            if (withTimes) {
                description +=
                    ":" + std::to_string(fs::last_write_time(p).time_since_epoch().count());
            }
            entries[key] = description;
        }
    }
    return entries;
}

void generateTree(const fs::path& root, unsigned seed, int files, int depth, std::size_t maxSize) {
    // The trees depend on the exact order of random() calls; reordering them changes every tree
    // made from a seed.
    std::mt19937 random(seed);
    const std::vector<std::string> names{"a",
                                         "Daten",
                                         "mit Blank",
                                         "A&B",
                                         "\xC3\x84rger",
                                         "x.y",
                                         "(klein)",
                                         "tief",
                                         "Z",
                                         "n^1",
                                         "l\xC3\xA4nger Name mit Blanks"};
    std::vector<fs::path> folders{root, root / "sub"};
    fs::create_directories(root / "sub");
    for (int f = 0; f < files; ++f) {
        fs::path folder = folders[random() % folders.size()];
        // Adds a folder only while the chosen one is less than depth levels below root: with a
        // root of 2 parts and depth 4, a folder of 5 parts may still get a child of 6 parts, 4
        // levels down.
        if (random() % 3 == 0 && std::distance(root.begin(), root.end()) + depth >
                                     std::distance(folder.begin(), folder.end())) {
            folder /= names[random() % names.size()];
            fs::create_directories(folder);
            folders.push_back(folder);
        }
        std::string content(random() % (maxSize + 1), '\0');
        for (auto& c : content) {
            c = static_cast<char>(random());
        }
        // The loop index in each file name keeps all names distinct, even when the same folder is
        // picked twice.
        writeFile(folder / (names[random() % names.size()] + std::to_string(f) + ".txt"), content);
    }
}

namespace {
std::tm today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}
} // namespace

std::string todaysWeekdayFolder() {
    const std::tm t = today();
    const char* names[] = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                           "Donnerstag", "Freitag", "Samstag"};
    std::string folder = names[t.tm_wday];
    // tm_wday 5 is Friday; the number is tm_mday / 7 + 1, so the 6th gives "Freitag1" and the 7th
    // gives "Freitag2".
    if (t.tm_wday == 5) {
        folder += std::to_string(t.tm_mday / 7 + 1);
    }
    return folder;
}

std::string todaysMonthFolder() {
    const std::tm t = today();
    char buffer[16];
    // tm_mon counts from 0, so this prints the month before the current one, as the header
    // describes: in December it gives 11.
    std::snprintf(buffer, sizeof buffer, "%04d%02d", t.tm_year + 1900, t.tm_mon);
    return buffer;
}

} // namespace robust
