#include "runtime/posix/no_dialogs_notice.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace rt::posix {

namespace {

// Set for the program opened in a terminal.
constexpr const char* reopenedMark = "DATENSICHERUNG_IM_TERMINAL";

enum class Outcome { Failed, Succeeded, StillRunning };

// Starts a program found on PATH and waits for it at most `seconds`; one still running
// then is ended when `endLate`, otherwise left to run (a terminal window of its own).
Outcome runFor(std::vector<std::string> words, int seconds, bool endLate) {
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int started = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        return Outcome::Failed;
    }
    for (int waited = 0; waited < seconds * 20; ++waited) {
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Outcome::Succeeded
                                                                 : Outcome::Failed;
        }
        if (ended < 0 && errno != EINTR) {
            return Outcome::Failed;
        }
        ::usleep(50 * 1000);
    }
    if (endLate) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return Outcome::Failed;
    }
    return Outcome::StillRunning;
}

} // namespace

bool reopenInTerminal(const std::string& invocationName) {
    if (std::getenv(reopenedMark) != nullptr || invocationName.empty()) {
        return false;
    }
    std::error_code error;
    const std::string folder = std::filesystem::current_path(error).string();
    if (error) {
        return false;
    }
    ::setenv(reopenedMark, "1", 1);
    // The terminal may start its command elsewhere: the shell goes to the folder first.
    // A name without a folder was found on PATH and is found there again.
    const Outcome outcome = runFor({"x-terminal-emulator", "-e", "sh", "-c",
                                    "cd -- \"$1\" && exec \"$2\"", "sh", folder, invocationName},
                                   3, false);
    ::unsetenv(reopenedMark);
    return outcome != Outcome::Failed;
}

bool notifyDesktop(const std::string& title, const std::string& body) {
    // Without a notification service notify-send may wait for one: bounded, and the
    // waiting one ended.
    return runFor({"notify-send", "--urgency=critical", "--icon=dialog-error", title, body}, 5,
                  true) == Outcome::Succeeded;
}

} // namespace rt::posix
