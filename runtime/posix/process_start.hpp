// Starting other programs.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace rt::posix {

// Starts the program at this path with these arguments (argv[0] is the path),
// inheriting standard input, output and error and the environment.
// wait: waits for its end and returns its exit status, 128 + the signal number when a
// signal ended it; a person's stop signal meanwhile stops it too and then ends this
// program (stop_signals.hpp). Not waiting: returns 0 once it runs (it is reaped in the
// background). -1 when it could not be started, or when the path or an argument holds
// a NUL (it would reach the program cut short).
int startProgram(const std::string& path, const std::vector<std::string>& arguments, bool wait);

// Starts the program as startProgram does, with its standard output on outputFd (when it
// is >= 0), and returns its process id at once; -1 when it could not be started.
// stoppable: a person's stop signal is passed on to it; whoever started it then ends it
// with waitStoppable (stop_signals.hpp).
pid_t launchProgram(const std::string& path, const std::vector<std::string>& arguments,
                    int outputFd, bool stoppable);

// The exit status that a wait status stands for: the exit code, 128 + the signal number
// when a signal ended the program, otherwise -1.
int exitStatusOf(int waitStatus);

} // namespace rt::posix
