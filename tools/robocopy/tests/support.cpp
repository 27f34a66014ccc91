/*
 * Helpers the tests share: a temporary folder removed with all it holds, files written and read
 * whole, times and modes read without following links, and snapshots of a tree as a map from
 * relative path to content and metadata. The program runs either as a child process, with both of
 * its output streams gathered through a pipe and optional resource limits, possibly under setpriv
 * as nobody, or in this process with its console sent to a temporary file. The last helpers count
 * text and pick summary rows out of that output.
 */
#include "support.hpp"

#include "app.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace rctest {

TempDir::TempDir() {
    // mkdtemp replaces the six X's in place, so the buffer must be writable, and it ends up
    // holding the new folder's name.
    std::string pattern = (fs::temp_directory_path() / "rc-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    // Errors are swallowed so the destructor never throws, even if a test left parts that cannot
    // be removed.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void makeDirs(const std::string& path) {
    fs::create_directories(path);
}

std::string pattern(std::size_t size, unsigned seed) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // The i/7 term shifts the 256-byte cycle of i*131, so consecutive 256-byte blocks differ.
        data[i] = static_cast<char>((i * 131 + i / 7 + seed) & 0xff);
    }
    return data;
}

void writeFile(const std::string& path, const std::string& content) {
    // Parent folders are made first, and the file is truncated so that earlier content is fully
    // replaced.
    makeDirs(fs::path(path).parent_path().string());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists(const std::string& path) {
    struct stat st {};
    // lstat is used so that a link counts as existing even when its target does not.
    return lstat(path.c_str(), &st) == 0;
}

void setMtime(const std::string& path, std::int64_t seconds, long nanoseconds) {
    // Access and modification times are both set, and AT_SYMLINK_NOFOLLOW sets a link's own times
    // rather than its target's.
    const timespec times[2] = {{static_cast<time_t>(seconds), nanoseconds},
                               {static_cast<time_t>(seconds), nanoseconds}};
    if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
        throw std::runtime_error("utimensat failed for " + path);
    }
}

std::int64_t mtimeNs(const std::string& path) {
    struct stat st {};
    // A failed lstat leaves st zeroed, so a missing path reads as time 0.
    lstat(path.c_str(), &st);
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

unsigned modeOf(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    // A failed lstat reads as mode 0. 07777 keeps the permission bits plus setuid, setgid and
    // sticky.
    return st.st_mode & 07777;
}

std::map<std::string, std::string> snapshot(const std::string& root, bool withMeta) {
    std::map<std::string, std::string> out;
    // A missing root gives an empty map rather than an error.
    if (!fs::exists(root)) {
        return out;
    }
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string path = it->path().string();
        const std::string relative = it->path().lexically_relative(root).string();
        // Links are recorded by their target text and are not descended into, since the iterator
        // does not follow links by default. Only regular entries get their content and, with
        // withMeta, their mode and mtime.
        if (it->is_symlink()) {
            out[relative] = "l:" + fs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            out[relative] = "d";
        } else {
            std::string value = "f:" + readFile(path);
            if (withMeta) {
                value += "|" + std::to_string(modeOf(path)) + "|" + std::to_string(mtimeNs(path));
            }
            out[relative] = value;
        }
    }
    return out;
}

namespace {
const char* const setpriv = "/usr/bin/setpriv";
}

std::string whyNotAsNobody() {
    // An empty string means the test can run the program as nobody; otherwise the string is the
    // reason to skip.
    if (geteuid() != 0) {
        return "needs root to run the program as nobody";
    }
    if (access(setpriv, X_OK) != 0) {
        return std::string(setpriv) + " is not installed";
    }
    return {};
}

namespace {

RunResult runWith(const std::vector<std::string>& args, std::uint64_t fileSizeLimit, bool asNobody,
                  int resource, std::uint64_t limit);

} // namespace

RunResult runProgram(const std::vector<std::string>& args, std::uint64_t fileSizeLimit,
                     bool asNobody) {
    // A resource of -1 means no extra limit is set.
    return runWith(args, fileSizeLimit, asNobody, -1, 0);
}

RunResult runProgramLimited(const std::vector<std::string>& args, int resource,
                            std::uint64_t limit) {
    return runWith(args, 0, false, resource, limit);
}

namespace {

RunResult runWith(const std::vector<std::string>& args, std::uint64_t fileSizeLimit, bool asNobody,
                  int resource, std::uint64_t limit) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        // Both stdout and stderr go to the pipe, so the output holds them interleaved in the order
        // they were written.
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        if (fileSizeLimit != 0) {
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
            signal(SIGXFSZ, SIG_IGN); // writes past the limit fail with EFBIG instead
        }
        // An optional extra limit on the given resource, set as both the soft and the hard limit.
        if (resource >= 0) {
            const rlimit lowered{limit, limit};
            setrlimit(static_cast<__rlimit_resource_t>(resource), &lowered);
        }
        std::vector<std::string> words = {ROBOCOPY_EXE};
        // As nobody, setpriv switches the user and group ids and drops supplementary groups before
        // it starts the program.
        if (asNobody) {
            const std::string id = std::to_string(nobodyId);
            words = {setpriv, "--reuid=" + id, "--regid=" + id, "--clear-groups", ROBOCOPY_EXE};
        }
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // _exit skips the child's copy of the test's exit handlers and stream buffers; status 127
        // reports that exec failed.
        _exit(127);
    }
    // The parent must close its own write end, or read would never see end of file once the child
    // exits.
    close(pipeFds[1]);
    RunResult result;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        result.output.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal reports 128 plus the signal number, as shells do.
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

} // namespace

// Runs rc::run in this process, so hooks set by the test apply. The console is a temporary file
// that is read back after the run.
RunResult runInProcess(const std::vector<std::string>& words) {
    std::FILE* console = std::tmpfile();
    RunResult result;
    result.code = rc::run(words, console);
    std::rewind(console);
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, console)) {
        result.output.append(buffer, n);
    }
    std::fclose(console);
    return result;
}

void makeDeepChain(const std::string& top, unsigned depth) {
    makeDirs(top);
    int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY);
    // Each level is made and opened relative to the previous level's descriptor, so no path passed
    // in is longer than "d" and depth is not bounded by path length. A failed open stops the chain
    // early.
    for (unsigned i = 0; i < depth && fd >= 0; ++i) {
        mkdirat(fd, "d", 0755);
        const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
    }
    if (fd >= 0) {
        close(fd);
    }
}

int occurrences(const std::string& text, const std::string& needle) {
    int count = 0;
    // Matches are counted without overlap, since the search resumes after the end of each match.
    for (std::size_t pos = text.find(needle); pos != std::string::npos;
         pos = text.find(needle, pos + needle.size())) {
        ++count;
    }
    return count;
}

std::vector<std::string> summaryRow(const std::string& output, const std::string& label) {
    std::istringstream lines(output);
    std::string line;
    std::vector<std::string> cells;
    while (std::getline(lines, line)) {
        // A row is a line whose first 10 columns hold the label right-aligned; the words after
        // those columns are its cells. The last such line wins, since cells are cleared at each
        // match.
        if (line.size() >= 10 &&
            line.compare(0, 10, std::string(10 - label.size(), ' ') + label) == 0) {
            std::istringstream words(line.substr(10));
            cells.clear();
            std::string word;
            while (words >> word) {
                cells.push_back(word);
            }
        }
    }
    return cells;
}

} // namespace rctest
