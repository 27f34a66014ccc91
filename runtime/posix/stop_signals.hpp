// The signals by which a person stops the program: Ctrl+C (SIGINT), the terminal closing
// or the session ending (SIGHUP), and SIGTERM (logout, shutdown, kill). Each ends the
// program with a line on standard error that names the signal. A program the run has
// started and waits for (the copy) never runs on unseen: the signal is passed on to it,
// the program waits for its end (at most stopGraceSeconds, then SIGKILL), and only then
// ends itself, by the same signal, so that whoever started it sees why.
//
// A signal that was ignored when the program started (nohup) stays ignored, for the
// program and for what it starts.
#pragma once

#include <spawn.h>
#include <string>
#include <sys/types.h>

namespace rt::posix {

inline constexpr int stopGraceSeconds = 20;

// Installs the handlers; called once by the program's own platform.
void installStopSignals(const std::string& programName);

// posix_spawn with the stop signals held back until the child is known, so that no
// signal can end the program between the start and the moment it would be passed on.
// The child starts with the signal mask and dispositions the program had at its start.
// 0 or posix_spawn's error.
int spawnStoppable(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                   char* const argv[], char* const envp[]);

// True once a stop signal came (and was passed on to the child started by spawnStoppable).
// Whoever watches that child then hands it to waitStoppable, which ends the program.
bool stopSignalled();

// Waits for the end of a child started by spawnStoppable and gives its exit status (128 +
// the signal number when a signal ended it, -1 when it cannot be told). When a stop
// signal came meanwhile, the program ends here instead, once the child has ended.
int waitStoppable(pid_t pid);

} // namespace rt::posix
