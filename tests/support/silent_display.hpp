// A display server that takes connections and never answers: a listening Unix socket that
// never accepts. It listens at the abstract address the X library tries first for ":N"
// (no file anywhere), at a display number that nothing else uses.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace test {

class SilentDisplay {
  public:
    SilentDisplay() {
        for (int number = 6100 + ::getpid() % 500; number < 7900 && fd_ < 0; number += 7) {
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
            if (std::filesystem::exists(path)) {
                continue;
            }
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // Abstract: a NUL, then the name.
            std::memcpy(address.sun_path + 1, path.data(), path.size());
            const auto length =
                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
            if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                ::listen(fd, 16) == 0) {
                fd_ = fd;
                name_ = ":" + std::to_string(number);
            } else if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    ~SilentDisplay() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    SilentDisplay(const SilentDisplay&) = delete;
    SilentDisplay& operator=(const SilentDisplay&) = delete;

    // The display's name for $DISPLAY; empty when no socket could be made.
    const std::string& name() const { return name_; }

  private:
    int fd_ = -1;
    std::string name_;
};

} // namespace test
