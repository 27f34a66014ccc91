/*
 * Helpers for end-to-end tests that run the built program as a separate process. Each test gets
 * its own temporary folder holding a copy of the binary, and files are written and read there. A
 * shell script named ROBOCOPY.exe appends the arguments of each call to ROBOCOPY.calls. Runs go
 * through spawn with standard input, output and error redirected to files in the test folder.
 * runIn and runAs wait for the end. start and finish split a run so a test can act while the
 * program runs; finish kills the program after its time limit.
 */
#include "tests/e2e/binary_run.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;

std::string monthFolderToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d%02d", local.tm_year + 1900, local.tm_mon);
    return buffer;
}

void BinaryTest::SetUp() {
    std::random_device random;
    // A random number in the name keeps separate test runs apart; a folder that already exists is
    // reused.
    dir_ = fs::temp_directory_path() / ("ds-e2e-" + std::to_string(random()));
    fs::create_directories(dir_);
    // DS_BINARY names the built program; the permissions make the copy executable for everyone and
    // writable only by the owner.
    fs::copy_file(DS_BINARY, dir_ / "datensicherung");
    fs::permissions(dir_ / "datensicherung",
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
}

void BinaryTest::TearDown() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void BinaryTest::writeFile(const std::string& name, const std::string& content) const {
    fs::create_directories((dir_ / name).parent_path());
    // Parent folders are made first so that names with folders work; binary mode keeps CRLF line
    // ends as given.
    std::ofstream(dir_ / name, std::ios::binary) << content;
}

std::string BinaryTest::readFile(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BinaryTest::installRecordingCopyProgram(int status) const {
    // Each argument goes on its own line, then a "--" line ends the call; the script exits with
    // the status given.
    const std::string script = "#!/bin/sh\n"
                               "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"" +
                               (dir_ / "ROBOCOPY.calls").string() +
                               "\"\n"
                               "echo -- >> \"" +
                               (dir_ / "ROBOCOPY.calls").string() + "\"\nexit " +
                               std::to_string(status) + "\n";
    writeFile("ROBOCOPY.exe", script);
    // owner_all includes execute permission; without it the program could not start the script.
    fs::permissions(dir_ / "ROBOCOPY.exe", fs::perms::owner_all);
}

std::vector<std::vector<std::string>> BinaryTest::recordedCopyCalls() const {
    std::vector<std::vector<std::string>> calls;
    std::istringstream in(readFile("ROBOCOPY.calls"));
    std::vector<std::string> current;
    // A missing calls file reads as empty and gives no calls; lines after the last "--" are not
    // returned.
    for (std::string line; std::getline(in, line);) {
        if (line == "--") {
            calls.push_back(current);
            current.clear();
        } else {
            current.push_back(line);
        }
    }
    return calls;
}

namespace {

// Starts `program` under the name `argv0` in `folder` with its standard input from
// inFile and its output into outFile and errFile; returns its process id, or -1.
pid_t spawn(const fs::path& program, const std::string& argv0, const fs::path& folder,
            const fs::path& inFile, const fs::path& outFile, const fs::path& errFile,
            const std::vector<std::string>& environment,
            const std::vector<std::string>& arguments) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inFile.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);

    // An entry given replaces the inherited one of that name (PATH, for instance).
    const auto given = [&environment](const char* entry) {
        for (const std::string& e : environment) {
            // The prefix keeps the '=', so "PATH=" does not match an inherited "PATHEXT=...".
            const auto name = e.substr(0, e.find('=') + 1);
            if (std::strncmp(entry, name.c_str(), name.size()) == 0) {
                return true;
            }
        }
        return false;
    };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        // DISPLAY and WAYLAND_DISPLAY are dropped, so the program runs without a graphical
        // display.
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0 &&
            !given(*e)) {
            env.emplace_back(*e);
        }
    }
    // The given entries come after the inherited ones that were kept.
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (auto& e : env) {
        // The pointers point into env's strings, so env must outlive the posix_spawn call.
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    std::vector<std::string> args{argv0};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    // The child inherits the current folder, so the test process switches into folder for the call
    // and back afterwards; other threads see the change meanwhile.
    const std::string previous = fs::current_path().string();
    fs::current_path(folder);
    pid_t pid = 0;
    const int started =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    fs::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number rather than -1, so failure is mapped to -1 here.
    return started == 0 ? pid : -1;
}

int exitCodeOf(int status) {
    // A program killed by a signal reports 128 plus the signal number, as shells do: SIGKILL (9)
    // gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

RunResult BinaryTest::runIn(const std::string& subfolder, const std::string& input,
                            const std::vector<std::string>& environment,
                            const std::vector<std::string>& arguments) const {
    // An empty subfolder means the test folder itself.
    const fs::path folder = subfolder.empty() ? dir_ : dir_ / subfolder;
    const fs::path program = folder / "datensicherung";
    // argv[0] is the program's full path.
    return runAs(program, program.string(), folder, input, environment, arguments);
}

RunResult BinaryTest::runAs(const fs::path& program, const std::string& argv0,
                            const fs::path& folder, const std::string& input,
                            const std::vector<std::string>& environment,
                            const std::vector<std::string>& arguments) const {
    const fs::path inFile = dir_ / ".stdin";
    { std::ofstream(inFile, std::ios::binary) << input; }
    const pid_t pid = spawn(program, argv0, folder, inFile, dir_ / ".stdout", dir_ / ".stderr",
                            environment, arguments);
    RunResult result;
    if (pid < 0) {
        // If the start fails, the result is returned as constructed, without reading the output
        // files.
        return result;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = exitCodeOf(status);
    result.out = readFile(".stdout");
    result.err = readFile(".stderr");
    return result;
}

pid_t BinaryTest::start(const std::string& stdinPath,
                        const std::vector<std::string>& environment) const {
    const fs::path program = dir_ / "datensicherung";
    return spawn(program, program.string(), dir_, stdinPath, dir_ / ".stdout", dir_ / ".stderr",
                 environment, {});
}

RunResult BinaryTest::finish(pid_t pid, int seconds) const {
    RunResult result;
    int status = 0;
    // It polls every 50 ms, 20 times per second: for 5 seconds that is 100 polls.
    for (int waited = 0; waited < seconds * 20; ++waited) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            result.exitCode = exitCodeOf(status);
            result.out = readFile(".stdout");
            result.err = readFile(".stderr");
            return result;
        }
        usleep(50 * 1000);
    }
    // After the time limit the program is killed. exitCode keeps its initial value, but whatever
    // output was written is still read.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    result.out = readFile(".stdout");
    result.err = readFile(".stderr");
    return result;
}

} // namespace e2e
