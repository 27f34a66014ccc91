/*
 * Gives a started program's standard output either a pseudo-terminal or a pipe. A pseudo-terminal
 * is used when one is asked for and can be made; otherwise a pipe is made. Every descriptor made
 * here is closed on start, and the reading end never blocks.
 */
#include "runtime/posix/output_channel.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace rt::posix {

namespace {

void closeOnStart(int fd) {
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

std::optional<OutputChannel> openPseudoTerminal() {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) {
        return std::nullopt;
    }
    closeOnStart(master);
    char name[128];
    int slave = -1;
    if (::grantpt(master) == 0 && ::unlockpt(master) == 0 &&
        ::ptsname_r(master, name, sizeof name) == 0) {
        slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    termios settings{};
    // A slave end whose settings cannot be read is given up, and both ends are closed.
    if (slave < 0 || ::tcgetattr(slave, &settings) != 0) {
        if (slave >= 0) {
            ::close(slave);
        }
        ::close(master);
        return std::nullopt;
    }
    ::cfmakeraw(&settings);
    ::tcsetattr(slave, TCSANOW, &settings);
    winsize size{};
    // A width of 0 means this program's output gives no usable size, so the pseudo-terminal keeps
    // its own.
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        ::ioctl(slave, TIOCSWINSZ, &size);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    return OutputChannel{master, slave};
}

} // namespace

std::optional<OutputChannel> openOutputChannel(bool terminal) {
    if (terminal) {
        if (auto channel = openPseudoTerminal()) {
            return channel;
        }
    }
    // Also reached when the pseudo-terminal failed: the pipe is then the fallback, not an error.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    return OutputChannel{ends[0], ends[1]};
}

} // namespace rt::posix
