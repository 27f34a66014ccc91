#include "runtime/posix/process_start.hpp"

#include "runtime/posix/paths.hpp"
#include "runtime/posix/stop_signals.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace rt::posix {

namespace {

int waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return exitStatusOf(status);
}

} // namespace

int exitStatusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) {
        return WEXITSTATUS(waitStatus);
    }
    if (WIFSIGNALED(waitStatus)) {
        return 128 + WTERMSIG(waitStatus);
    }
    return -1;
}

int startProgram(const std::string& path, const std::vector<std::string>& arguments, bool wait) {
    const pid_t pid = launchProgram(path, arguments, -1, wait);
    if (pid < 0) {
        return -1;
    }
    if (wait) {
        return waitStoppable(pid);
    }
    // Nobody asks for the status; a thread collects it so that no zombie stays.
    std::thread([pid] { waitFor(pid); }).detach();
    return 0;
}

pid_t launchProgram(const std::string& path, const std::vector<std::string>& arguments,
                    int outputFd, bool stoppable) {
    // A NUL would end the program's path or an argument early: such a start is not made.
    if (holdsNul(path) || std::any_of(arguments.begin(), arguments.end(),
                                      [](const auto& a) { return holdsNul(a); })) {
        return -1;
    }
    std::vector<std::string> texts;
    texts.reserve(arguments.size() + 1);
    texts.push_back(path);
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(texts.size() + 1);
    for (std::string& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);

    // What this program wrote so far comes before what the started one writes.
    std::fflush(nullptr);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (outputFd >= 0) {
        ::posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    }
    pid_t pid = 0;
    // A program waited for is stopped with this one (stop_signals.hpp).
    const int started =
        stoppable ? spawnStoppable(&pid, path.c_str(), &actions, argv.data(), environ)
                  : ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    return started == 0 ? pid : -1;
}

} // namespace rt::posix
