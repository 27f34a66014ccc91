#include "runtime/posix/watched_copy.hpp"

#include "runtime/posix/output_channel.hpp"
#include "runtime/posix/process_start.hpp"
#include "runtime/posix/stop_signals.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rt::posix {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Lines joined by CR LF, as the program's dialog texts have them.
std::string withCrLf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += "\r\n";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace

CopyRun runWatchedCopy(const std::string& path, const std::vector<std::string>& arguments,
                       bool asOnATerminal, ProgressView* view,
                       const std::function<void(std::string_view)>& passOn) {
    const auto channel = openOutputChannel(asOnATerminal);
    if (!channel) {
        return CopyRun{startProgram(path, arguments, true), {}};
    }
    const pid_t pid = launchProgram(path, arguments, channel->writer, true);
    ::close(channel->writer);
    if (pid < 0) {
        ::close(channel->reader);
        return CopyRun{-1, {}};
    }

    CopyOutputReader reader;
    const auto start = Clock::now();
    auto shown = start - std::chrono::seconds(1);
    bool open = true;
    std::optional<Clock::time_point> stopAsked;
    bool killed = false;
    char buffer[16384];
    // Reads what is there; false once the output has ended (a pseudo-terminal reports an
    // error once the program and its children have closed it).
    const auto readSome = [&](int timeoutMs) {
        pollfd ready{channel->reader, POLLIN, 0};
        if (::poll(&ready, 1, timeoutMs) <= 0) {
            return true;
        }
        const ssize_t n = ::read(channel->reader, buffer, sizeof buffer);
        if (n > 0) {
            const std::string_view bytes(buffer, static_cast<std::size_t>(n));
            passOn(bytes);
            reader.feed(bytes);
            return true;
        }
        return n < 0 && (errno == EAGAIN || errno == EINTR);
    };

    for (;;) {
        if (open) {
            open = readSome(view != nullptr ? 50 : 200);
        } else {
            ::usleep(50 * 1000);
        }
        if (view != nullptr) {
            view->handleEvents();
            if (view->stopRequested() && !stopAsked) {
                stopAsked = Clock::now();
                ::kill(pid, SIGTERM);
                view->showStopping();
            }
            if (Clock::now() - shown >= std::chrono::milliseconds(200)) {
                shown = Clock::now();
                view->update(reader.progress(), secondsSince(start));
            }
        }
        if (stopAsked && !killed && Clock::now() - *stopAsked > std::chrono::seconds(5)) {
            killed = true;
            ::kill(pid, SIGKILL);
        }
        // A person's stop signal was passed on to the copy: waitStoppable below waits
        // for its end and ends the program.
        if (stopSignalled()) {
            break;
        }
        // Looked at without collecting it: the copy is collected by waitStoppable only,
        // so that a stop signal is never sent to a process number that is no longer its.
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | WNOHANG) == 0) {
            if (info.si_pid == pid) {
                break;
            }
        } else if (errno != EINTR) {
            break;
        }
    }
    const int status = waitStoppable(pid);
    // What is left in the channel; a child of the program that keeps it open is not
    // waited for.
    const auto drainEnd = Clock::now() + std::chrono::seconds(2);
    while (open && Clock::now() < drainEnd) {
        pollfd ready{channel->reader, POLLIN, 0};
        if (::poll(&ready, 1, 0) <= 0) {
            break;
        }
        open = readSome(0);
    }
    ::close(channel->reader);
    reader.finish();

    std::string report;
    if (stopAsked) {
        report = "Die Kopie wurde angehalten.";
    }
    const std::string errors = reader.errorText();
    if (!errors.empty()) {
        report += (report.empty() ? "" : "\n") + errors;
    }
    return CopyRun{status, withCrLf(report), stopAsked.has_value()};
}

} // namespace rt::posix
