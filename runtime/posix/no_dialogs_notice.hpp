// A program started from the desktop that can show no dialog window (GTK 3 missing, or
// the display out of reach) and has no terminal would answer every question unseen. It
// tells the person instead: it opens itself in a terminal, where it can ask, or shows the
// desktop's own notification. Every wait is bounded.
#pragma once

#include <string>

namespace rt::posix {

// Opens the program again in a terminal window (x-terminal-emulator -e ...), in the
// current folder and under the name it was started with. True when the terminal started
// (it still runs, or ended well, after a short wait). Never done twice in a row: the
// program started in the terminal and still without one does not open another.
bool reopenInTerminal(const std::string& invocationName);

// The desktop's notification (notify-send); true when it was shown.
bool notifyDesktop(const std::string& title, const std::string& body);

} // namespace rt::posix
