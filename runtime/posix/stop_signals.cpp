#include "runtime/posix/stop_signals.hpp"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace rt::posix {

namespace {

struct StopSignal {
    int number;
    const char* name;
};

constexpr StopSignal stopSignals[] = {
    {SIGINT, "SIGINT (Strg+C)"},
    {SIGTERM, "SIGTERM"},
    {SIGHUP, "SIGHUP (Terminal geschlossen oder Abmeldung)"},
};

// The signal that asks the program to stop (0: none yet), and the child that it is to
// be passed on to (0: none). Both are read in the handler.
volatile sig_atomic_t stopRequested = 0;
volatile sig_atomic_t watchedChild = 0;

// The lines for each signal, made at installation: the handler may not build texts.
std::string aloneMessage[3];
std::string withChildMessage[3];

int indexOf(int signal) {
    for (int i = 0; i < 3; ++i) {
        if (stopSignals[i].number == signal) {
            return i;
        }
    }
    return -1;
}

void writeAll(const std::string& text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return; // no terminal any more (SIGHUP): nobody to tell
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

// Says why and ends the program by the signal itself. Async-signal-safe.
[[noreturn]] void endBy(int signal, const std::string& message) {
    writeAll(message);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal); // not reached: the default action ends the program
}

void onStop(int signal) {
    const int savedErrno = errno;
    stopRequested = signal;
    const pid_t child = watchedChild;
    if (child > 0) {
        ::kill(child, signal); // the wait ends the program once the child has ended
        errno = savedErrno;
        return;
    }
    const int i = indexOf(signal);
    endBy(signal, i >= 0 ? aloneMessage[i] : std::string());
}

sigset_t stopSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const StopSignal& s : stopSignals) {
        sigaddset(&set, s.number);
    }
    return set;
}

constexpr int pollMs = 50;

void pause() {
    timespec rest{0, pollMs * 1000 * 1000};
    while (::nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

// Waits for the child's end without collecting it, so that its process number stays
// its own while the handler may still send to it. timeoutMs < 0: until it ends or a stop
// comes. Looked at every 50 ms rather than blocked on, so that no stop can come between
// a look at the flag and the wait. True once it has ended.
bool endedWithin(pid_t pid, int timeoutMs) {
    for (int waited = 0;; waited += pollMs) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | WNOHANG) == 0) {
            if (info.si_pid == pid) {
                return true;
            }
        } else if (errno != EINTR) {
            return true; // nothing to wait for: not a child of this program
        }
        if (timeoutMs < 0 ? stopRequested != 0 : waited >= timeoutMs) {
            return false;
        }
        pause();
    }
}

int collect(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return -1;
}

} // namespace

void installStopSignals(const std::string& programName) {
    for (int i = 0; i < 3; ++i) {
        const std::string why = programName + ": abgebrochen durch " + stopSignals[i].name;
        aloneMessage[i] = "\n" + why + ".\n";
        withChildMessage[i] = "\n" + why + "; das gestartete Programm ist ebenfalls beendet.\n";
        struct sigaction before {};
        if (::sigaction(stopSignals[i].number, nullptr, &before) != 0 ||
            before.sa_handler == SIG_IGN) {
            continue; // ignored from the start (nohup): left so
        }
        struct sigaction handler {};
        handler.sa_handler = onStop;
        handler.sa_mask = stopSet(); // one stop at a time
        handler.sa_flags = 0;        // no SA_RESTART: the wait for the child must see it
        ::sigaction(stopSignals[i].number, &handler, nullptr);
    }
}

int spawnStoppable(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                   char* const argv[], char* const envp[]) {
    const sigset_t stops = stopSet();
    sigset_t before;
    ::pthread_sigmask(SIG_BLOCK, &stops, &before);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &before);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    const int result = ::posix_spawn(pid, path, actions, &attributes, argv, envp);
    posix_spawnattr_destroy(&attributes);
    if (result == 0) {
        watchedChild = *pid;
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return result;
}

bool stopSignalled() {
    return stopRequested != 0;
}

int waitStoppable(pid_t pid) {
    if (!endedWithin(pid, -1) && !endedWithin(pid, stopGraceSeconds * 1000)) {
        ::kill(pid, SIGKILL);
    }
    // From here the handler sends to nobody: the child is collected only after this.
    watchedChild = 0;
    const int status = collect(pid);
    const int signal = stopRequested;
    if (signal != 0) {
        const int i = indexOf(signal);
        endBy(signal, i >= 0 ? withChildMessage[i] : std::string());
    }
    return status;
}

} // namespace rt::posix
