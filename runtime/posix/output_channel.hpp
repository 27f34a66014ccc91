// Where a started program's standard output goes when this program reads it: a pipe, or a
// pseudo-terminal, on which a program writes each line as it is done (as on a terminal)
// instead of in large blocks. The pseudo-terminal passes the bytes unchanged (no line-end
// translation) and has the size of the terminal this program writes to, if any.
#pragma once

#include <optional>

namespace rt::posix {

struct OutputChannel {
    int reader = -1; // this program's end, not blocking
    int writer = -1; // the started program's standard output
};

// Both ends are closed when a program is started (the writer is handed over as standard
// output only). nullopt when neither kind can be made.
std::optional<OutputChannel> openOutputChannel(bool terminal);

} // namespace rt::posix
