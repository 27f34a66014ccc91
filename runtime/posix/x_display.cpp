#include "runtime/posix/x_display.hpp"

#include "runtime/posix/library_symbol.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <type_traits>

namespace rt::posix {

namespace {

// The few Xlib functions used, declared here so that no X header is needed. A
// Display is only ever handled through its pointer.
struct Xlib {
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*)(void*);
    using QueryKeymap = int (*)(void*, char*);
    using KeysymToKeycode = unsigned char (*)(void*, unsigned long);
    using DisplaySize = int (*)(void*, int);

    OpenDisplay openDisplay = nullptr;
    CloseDisplay closeDisplay = nullptr;
    QueryKeymap queryKeymap = nullptr;
    KeysymToKeycode keysymToKeycode = nullptr;
    DisplaySize displayWidth = nullptr;
    DisplaySize displayHeight = nullptr;

    bool complete() const {
        return openDisplay && closeDisplay && queryKeymap && keysymToKeycode && displayWidth &&
               displayHeight;
    }
};

// The library, loaded once and kept for the life of the program; nullptr when it
// cannot be loaded.
const Xlib* xlib() {
    static Xlib functions;
    static bool loaded = false;
    static std::once_flag once;
    std::call_once(once, [] {
        void* library = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (library == nullptr) {
            return;
        }
        resolve(library, "XOpenDisplay", functions.openDisplay);
        resolve(library, "XCloseDisplay", functions.closeDisplay);
        resolve(library, "XQueryKeymap", functions.queryKeymap);
        resolve(library, "XKeysymToKeycode", functions.keysymToKeycode);
        resolve(library, "XDisplayWidth", functions.displayWidth);
        resolve(library, "XDisplayHeight", functions.displayHeight);
        loaded = functions.complete();
    });
    return loaded ? &functions : nullptr;
}

// An open connection to a display, closed at the end of its scope.
class Connection {
  public:
    explicit Connection(const std::string& displayName) {
        if (!displayName.empty() && (lib_ = xlib()) != nullptr) {
            display_ = lib_->openDisplay(displayName.c_str());
        }
    }
    ~Connection() {
        if (display_ != nullptr) {
            lib_->closeDisplay(display_);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    explicit operator bool() const { return display_ != nullptr; }
    const Xlib& lib() const { return *lib_; }
    void* display() const { return display_; }

  private:
    const Xlib* lib_ = nullptr;
    void* display_ = nullptr;
};

constexpr unsigned long controlLeft = 0xffe3, controlRight = 0xffe4;

// Displays that did not answer in time: not asked again in this run.
std::set<std::string>& silentDisplays() {
    static std::set<std::string> displays;
    return displays;
}

long long millisecondsNow() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Reads exactly sizeof(Result) bytes from fd before the deadline.
template <typename Result> bool readBefore(int fd, Result& result, long long deadline) {
    auto* bytes = reinterpret_cast<char*>(&result);
    std::size_t have = 0;
    while (have < sizeof(Result)) {
        const long long left = deadline - millisecondsNow();
        if (left <= 0) {
            return false;
        }
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            return false;
        }
        const ssize_t got = ::read(fd, bytes + have, sizeof(Result) - have);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        have += static_cast<std::size_t>(got);
    }
    return true;
}

// The query's answer, asked by a child process so that a display that never answers
// cannot hold the program: nothing when the child has not answered within
// displayAnswerSeconds (it is killed then, and the display is asked no more) or failed.
template <typename Query>
auto answerInTime(const std::string& displayName, Query query) -> std::optional<decltype(query())> {
    using Result = decltype(query());
    static_assert(std::is_trivially_copyable_v<Result>);
    if (silentDisplays().count(displayName) != 0) {
        return std::nullopt;
    }
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    [[maybe_unused]] const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        // The person's signals end the child as they would any program; the parent's
        // handlers are not its business.
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
            ::signal(signal, SIG_DFL);
        }
#ifdef __linux__
        // A program killed meanwhile cannot kill its child: the kernel does, or a silent
        // display would keep the child waiting for ever.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) {
            ::_exit(1);
        }
#endif
        ::close(channel[0]);
        const Result result = query();
        const ssize_t written = ::write(channel[1], &result, sizeof result);
        ::_exit(written == static_cast<ssize_t>(sizeof result) ? 0 : 1);
    }
    ::close(channel[1]);
    if (child < 0) {
        ::close(channel[0]);
        return std::nullopt;
    }
    Result result{};
    const bool answered =
        readBefore(channel[0], result, millisecondsNow() + displayAnswerSeconds * 1000LL);
    ::close(channel[0]);
    if (!answered) {
        ::kill(child, SIGKILL);
        silentDisplays().insert(displayName);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!answered) {
        return std::nullopt;
    }
    return result;
}

bool ctrlHeldNow(const std::string& displayName) {
    Connection connection(displayName);
    if (!connection) {
        return false;
    }
    char keys[32] = {};
    connection.lib().queryKeymap(connection.display(), keys);
    for (const unsigned long keysym : {controlLeft, controlRight}) {
        const unsigned keycode = connection.lib().keysymToKeycode(connection.display(), keysym);
        if (keycode != 0 && (static_cast<unsigned char>(keys[keycode / 8]) >> (keycode % 8)) & 1) {
            return true;
        }
    }
    return false;
}

ScreenSize screenSizeNow(const std::string& displayName) {
    Connection connection(displayName);
    if (!connection) {
        return {};
    }
    return {connection.lib().displayWidth(connection.display(), 0),
            connection.lib().displayHeight(connection.display(), 0)};
}

// Asks only where there is something to ask: a display named and the X library there.
bool askable(const std::string& displayName) {
    return !displayName.empty() && xlib() != nullptr;
}

} // namespace

bool ctrlHeldOnDisplay(const std::string& displayName) {
    if (!askable(displayName)) {
        return false;
    }
    return answerInTime(displayName, [&] { return ctrlHeldNow(displayName); }).value_or(false);
}

std::optional<ScreenSize> screenSizeOfDisplay(const std::string& displayName) {
    if (!askable(displayName)) {
        return std::nullopt;
    }
    const auto size = answerInTime(displayName, [&] { return screenSizeNow(displayName); });
    if (!size || size->width <= 0 || size->height <= 0) {
        return std::nullopt;
    }
    return size;
}

bool displayAnswers(const std::string& displayName) {
    if (!askable(displayName)) {
        return true;
    }
    return answerInTime(displayName, [&] { return static_cast<bool>(Connection(displayName)); })
        .has_value();
}

} // namespace rt::posix
