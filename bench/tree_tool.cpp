// Helpers of the copy benchmarks (bench/side_by_side.sh), built by the script itself:
//
//   tree_tool make ROOT FILES [SEED]   a tree of FILES small files in folders of 10-200
//                                      files at depths 3 to 8, the same for the same seed
//   tree_tool stat SRC DST THREADS     the re-run's floor: list every folder and one
//                                      statx of every entry on each side, nothing else
//   tree_tool copy SRC DST THREADS     the first copy's floor: list, make each folder, open,
//                                      create and copy_file_range each file, nothing else
//   tree_tool change ROOT PERCENT ROUND  appends a line to PERCENT % of the files (new
//                                      size, content and time); the same files for the
//                                      same ROUND, another set for each round
//   tree_tool warm ROOT                reads every file of ROOT, so that its contents are in
//                                      the page cache (a tool may have asked to drop them)
//   tree_tool same SRC DST             exit 0 when DST holds the same names, types, file
//                                      sizes, contents and file times as SRC; else prints
//                                      the first difference and exits 1
//   tree_tool run [--in FILE] [--syncfs DIR] CMD...
//                                      runs CMD with its output thrown away (standard
//                                      input from FILE, else /dev/null) and prints
//                                      "WALL_S CPU_S PEAK_KIB EXIT": wall time from start
//                                      to end, user + system time and peak resident memory
//                                      of CMD and the children it waited for (wait4). With
//                                      --syncfs the clock runs on until DIR's file system
//                                      is flushed after CMD, as "CMD && sync -f DIR" would
//
// The floors do only the system calls that the work cannot avoid, so a copy program's
// figure next to them says how far it is from the machine, not only from other tools.
// Threads share the work by folders; each prints nothing but its count at the end.
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "tree_tool: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

void writeFile(const std::string& path, std::size_t size, char fill) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        fail(path);
    }
    const std::string data(size, fill);
    if (::write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) {
        fail(path);
    }
    ::close(fd);
}

// Folders of 10-200 files; each folder has up to four subfolders while the depth is
// below a random limit of 3-8, so the tree is broad near the top and thin below.
int makeTree(const std::string& root, long files, unsigned seed) {
    std::mt19937 random(seed);
    auto between = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    struct Pending {
        std::string path;
        int depth, limit;
    };
    std::deque<Pending> folders{{root, 0, 8}};
    if (::mkdir(root.c_str(), 0755) != 0 && errno != EEXIST) {
        fail(root);
    }
    long made = 0, folderNumber = 0;
    while (made < files) {
        if (folders.empty()) {
            folders.push_back({root + "/mehr" + std::to_string(folderNumber++), 1, 8});
            ::mkdir(folders.back().path.c_str(), 0755);
        }
        // Depth first, so that every branch reaches its depth before the files run out.
        const Pending folder = folders.back();
        folders.pop_back();
        const long count = std::min<long>(between(10, 200), files - made);
        for (long i = 0; i < count; ++i, ++made) {
            // Mostly small files, a few of some tens of KiB, as office folders hold.
            const std::size_t size = between(0, 9) == 0 ? between(8192, 65536) : between(64, 4096);
            writeFile(folder.path + "/datei" + std::to_string(i) + ".txt", size,
                      static_cast<char>('a' + made % 26));
        }
        if (folder.depth < folder.limit) {
            const int subfolders = folder.depth < 2 ? between(3, 6) : between(0, 3);
            for (int i = 0; i < subfolders; ++i) {
                const std::string path = folder.path + "/ordner" + std::to_string(folderNumber++);
                if (::mkdir(path.c_str(), 0755) != 0) {
                    fail(path);
                }
                folders.push_back(
                    {path, folder.depth + 1, folder.depth == 0 ? between(3, 8) : folder.limit});
            }
        }
    }
    std::printf("%ld files, %ld folders\n", made, folderNumber + 1);
    return 0;
}

// A queue of folders shared by the threads; the work ends when it is empty and no
// thread is still listing (a listing may add folders).
class FolderQueue {
  public:
    void push(std::string source, std::string dest) {
        std::lock_guard lock(mutex_);
        items_.push_back({std::move(source), std::move(dest)});
        wake_.notify_one();
    }
    bool pop(std::string& source, std::string& dest) {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return !items_.empty() || busy_ == 0; });
        if (items_.empty()) {
            return false;
        }
        source = std::move(items_.front().first);
        dest = std::move(items_.front().second);
        items_.pop_front();
        ++busy_;
        return true;
    }
    void done() {
        std::lock_guard lock(mutex_);
        if (--busy_ == 0 && items_.empty()) {
            wake_.notify_all();
        }
    }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<std::string, std::string>> items_;
    int busy_ = 0;
};

std::atomic<long> entriesSeen{0};

// One folder of the floor: every entry statx'ed (the source, and its counterpart in
// "dest" when one is given), files copied when "copy" is set.
void floorFolder(FolderQueue& queue, const std::string& source, const std::string& dest, bool copy,
                 bool statDest) {
    DIR* dir = ::opendir(source.c_str());
    if (dir == nullptr) {
        fail(source);
    }
    const int sourceFd = ::dirfd(dir);
    int destFd = -1;
    if (!dest.empty()) {
        if (copy && ::mkdir(dest.c_str(), 0755) != 0 && errno != EEXIST) {
            fail(dest);
        }
        destFd = ::open(dest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    long seen = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        struct statx info {};
        if (::statx(sourceFd, entry->d_name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &info) != 0) {
            fail(source + "/" + entry->d_name);
        }
        ++seen;
        if (statDest && destFd >= 0) {
            struct statx other {};
            ::statx(destFd, entry->d_name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &other);
        }
        const std::string child = dest.empty() ? std::string() : dest + "/" + entry->d_name;
        if (S_ISDIR(info.stx_mode)) {
            queue.push(source + "/" + entry->d_name, child);
        } else if (copy && S_ISREG(info.stx_mode)) {
            const int in = ::openat(sourceFd, entry->d_name, O_RDONLY | O_CLOEXEC);
            const int out =
                ::openat(destFd, entry->d_name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (in < 0 || out < 0) {
                fail(child);
            }
            for (std::uint64_t left = info.stx_size; left > 0;) {
                const ssize_t put = ::copy_file_range(in, nullptr, out, nullptr, left, 0);
                if (put <= 0) {
                    fail(child);
                }
                left -= static_cast<std::uint64_t>(put);
            }
            ::close(in);
            ::close(out);
        }
    }
    if (destFd >= 0) {
        ::close(destFd);
    }
    ::closedir(dir);
    entriesSeen += seen;
}

int floorRun(const std::string& source, const std::string& dest, int threads, bool copy) {
    FolderQueue queue;
    queue.push(source, dest);
    std::vector<std::thread> workers;
    for (int i = 0; i < std::max(1, threads); ++i) {
        workers.emplace_back([&] {
            std::string from, to;
            while (queue.pop(from, to)) {
                floorFolder(queue, from, to, copy, !copy && !dest.empty());
                queue.done();
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    std::printf("%ld entries\n", entriesSeen.load());
    return 0;
}

// The entries of one folder by name, statx'ed without following links.
std::map<std::string, struct statx> listFolder(const std::string& path) {
    std::map<std::string, struct statx> entries;
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
        fail(path);
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        struct statx info {};
        if (::statx(::dirfd(dir), entry->d_name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &info) !=
            0) {
            fail(path + "/" + entry->d_name);
        }
        entries.emplace(entry->d_name, info);
    }
    ::closedir(dir);
    return entries;
}

// FNV-1a of the path and the round: which files a round changes, whatever the listing order.
bool chosen(const std::string& relative, long round, double percent) {
    std::uint64_t hash = 1469598103934665603ULL;
    for (const char c : relative + "#" + std::to_string(round)) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    return static_cast<double>(hash % 1000000) < percent * 10000.0;
}

int changeTree(const std::string& root, double percent, long round) {
    long changed = 0;
    std::vector<std::string> folders{""};
    while (!folders.empty()) {
        const std::string relative = folders.back();
        folders.pop_back();
        for (const auto& [name, info] : listFolder(root + relative)) {
            const std::string child = relative + "/" + name;
            if (S_ISDIR(info.stx_mode)) {
                folders.push_back(child);
            } else if (S_ISREG(info.stx_mode) && chosen(child, round, percent)) {
                const int fd = ::open((root + child).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
                const std::string line = "changed in round " + std::to_string(round) + "\n";
                if (fd < 0 || ::write(fd, line.data(), line.size()) < 0) {
                    fail(root + child);
                }
                ::close(fd);
                ++changed;
            }
        }
    }
    std::printf("%ld files changed\n", changed);
    return 0;
}

int warmTree(const std::string& root) {
    long files = 0;
    std::vector<char> buffer(1 << 20);
    std::vector<std::string> folders{root};
    while (!folders.empty()) {
        const std::string folder = folders.back();
        folders.pop_back();
        for (const auto& [name, info] : listFolder(folder)) {
            if (S_ISDIR(info.stx_mode)) {
                folders.push_back(folder + "/" + name);
            } else if (S_ISREG(info.stx_mode)) {
                const int fd = ::open((folder + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0) {
                    fail(folder + "/" + name);
                }
                while (::read(fd, buffer.data(), buffer.size()) > 0) {
                }
                ::close(fd);
                ++files;
            }
        }
    }
    std::printf("%ld files read\n", files);
    return 0;
}

bool sameContent(const std::string& a, const std::string& b) {
    const int fa = ::open(a.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    const int fb = ::open(b.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    bool same = fa >= 0 && fb >= 0;
    static std::vector<char> bufferA(1 << 20), bufferB(1 << 20);
    while (same) {
        const ssize_t got = ::read(fa, bufferA.data(), bufferA.size());
        if (got < 0 || ::read(fb, bufferB.data(), static_cast<std::size_t>(got)) != got ||
            std::memcmp(bufferA.data(), bufferB.data(), static_cast<std::size_t>(got)) != 0) {
            same = false;
        } else if (got == 0) {
            break;
        }
    }
    if (fa >= 0) {
        ::close(fa);
    }
    if (fb >= 0) {
        ::close(fb);
    }
    return same;
}

// Folder times are left out: a copy sets them when it ends a folder, and not every tool
// does. Everything else a copy must keep is compared.
int sameTree(const std::string& source, const std::string& dest) {
    long files = 0;
    std::vector<std::string> folders{""};
    while (!folders.empty()) {
        const std::string relative = folders.back();
        folders.pop_back();
        const auto left = listFolder(source + relative);
        const auto right = listFolder(dest + relative);
        for (const auto& [name, info] : left) {
            const std::string child = relative + "/" + name;
            const auto other = right.find(name);
            std::string difference;
            if (other == right.end()) {
                difference = "missing";
            } else if ((info.stx_mode & S_IFMT) != (other->second.stx_mode & S_IFMT)) {
                difference = "another type";
            } else if (S_ISDIR(info.stx_mode)) {
                folders.push_back(child);
            } else if (info.stx_size != other->second.stx_size) {
                difference = "another size";
            } else if (info.stx_mtime.tv_sec != other->second.stx_mtime.tv_sec ||
                       info.stx_mtime.tv_nsec != other->second.stx_mtime.tv_nsec) {
                difference = "another time";
            } else if (S_ISREG(info.stx_mode) && !sameContent(source + child, dest + child)) {
                difference = "other content";
            }
            if (!difference.empty()) {
                std::printf("%s%s: %s\n", dest.c_str(), child.c_str(), difference.c_str());
                return 1;
            }
            files += S_ISDIR(info.stx_mode) ? 0 : 1;
        }
        for (const auto& [name, info] : right) {
            if (left.find(name) == left.end()) {
                std::printf("%s%s/%s: extra\n", dest.c_str(), relative.c_str(), name.c_str());
                return 1;
            }
        }
    }
    std::printf("%ld files the same\n", files);
    return 0;
}

double seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Times one command the way a benchmark wants it: the clock runs from the spawn to the
// end of wait4, whose resource use covers the command and every child it waited for.
int runMeasured(std::vector<std::string> args) {
    std::string input = "/dev/null", flush;
    while (args.size() >= 2 && (args[0] == "--in" || args[0] == "--syncfs")) {
        (args[0] == "--in" ? input : flush) = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) {
        return 2;
    }
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    timespec start{}, end{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t child = 0;
    if (const int error = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
        error != 0) {
        errno = error;
        fail(args[0]);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child) {
        fail("wait4");
    }
    if (!flush.empty()) {
        const int fd = ::open(flush.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 || ::syncfs(fd) != 0) {
            fail(flush);
        }
        ::close(fd);
    }
    ::clock_gettime(CLOCK_MONOTONIC, &end);
    posix_spawn_file_actions_destroy(&actions);
    const double wall = static_cast<double>(end.tv_sec - start.tv_sec) +
                        static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("%.6f %.6f %ld %d\n", wall, seconds(usage.ru_utime) + seconds(usage.ru_stime),
                usage.ru_maxrss, code);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 3 && args[0] == "make") {
        return makeTree(args[1], std::atol(args[2].c_str()),
                        args.size() > 3 ? static_cast<unsigned>(std::atol(args[3].c_str())) : 1);
    }
    if (args.size() == 4 && args[0] == "stat") {
        return floorRun(args[1], args[2], std::atoi(args[3].c_str()), false);
    }
    if (args.size() == 4 && args[0] == "copy") {
        return floorRun(args[1], args[2], std::atoi(args[3].c_str()), true);
    }
    if (args.size() == 4 && args[0] == "change") {
        return changeTree(args[1], std::atof(args[2].c_str()), std::atol(args[3].c_str()));
    }
    if (args.size() == 2 && args[0] == "warm") {
        return warmTree(args[1]);
    }
    if (args.size() == 3 && args[0] == "same") {
        return sameTree(args[1], args[2]);
    }
    if (args.size() >= 2 && args[0] == "run") {
        return runMeasured({args.begin() + 1, args.end()});
    }
    std::fprintf(stderr,
                 "usage: tree_tool make ROOT FILES [SEED] | stat SRC DST THREADS | "
                 "copy SRC DST THREADS | change ROOT PERCENT ROUND | warm ROOT | same SRC DST | "
                 "run [--in FILE] [--syncfs DIR] CMD...\n");
    return 2;
}
