// A copy program run while this program reads its output: passed on unchanged, read for
// the progress and the error lines, and shown in a progress window when there is one.
#pragma once

#include "runtime/copy_output.hpp"
#include "runtime/platform.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rt::posix {

// A window that shows a copy's progress and offers to stop it.
class ProgressView {
  public:
    virtual ~ProgressView() = default;
    virtual void update(const CopyProgress& progress, double seconds) = 0;
    // Handles the window's events without waiting for any.
    virtual void handleEvents() = 0;
    // The person asked to stop the copy.
    virtual bool stopRequested() const = 0;
    // Shows that the copy is being stopped.
    virtual void showStopping() = 0;
};

// Runs the program at `path` and waits for its end. Its standard output is read through a
// pseudo-terminal when `asOnATerminal` (it then writes as it goes) or a pipe, and every
// byte is handed to passOn as it arrives. A stop asked for in the view ends the program
// (SIGTERM, SIGKILL when it has not ended five seconds later). The report names a stop
// and holds the program's error lines, lines joined by CR LF. Without a channel to read
// the program runs as startProgram runs it, without a report.
CopyRun runWatchedCopy(const std::string& path, const std::vector<std::string>& arguments,
                       bool asOnATerminal, ProgressView* view,
                       const std::function<void(std::string_view)>& passOn);

} // namespace rt::posix
