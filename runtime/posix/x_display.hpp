// What the program asks of the X display: whether Ctrl is held down and the size
// of the screen. The X library (libX11.so.6) is loaded when first needed, so that
// the program starts and builds without it; without the library or a reachable
// display the answers are "not held" and "no size".
#pragma once

#include <optional>
#include <string>

namespace rt::posix {

struct ScreenSize {
    int width = 0;
    int height = 0;
};

// How long a question to the display may take. The X library has no time limit of its
// own: a server that takes the connection and never answers would hold the program for
// ever. So each question is asked by a child process, which is killed when it has not
// answered in time; the display then counts as unreachable for the rest of the run.
constexpr int displayAnswerSeconds = 5;

// The display is named as in $DISPLAY; an empty name means none. Each call opens its
// own connection and closes it again, so a display that went away in between does
// no harm. A display that does not answer in time: Ctrl not held, no size.
bool ctrlHeldOnDisplay(const std::string& displayName);
std::optional<ScreenSize> screenSizeOfDisplay(const std::string& displayName);

// False when the display is named but does not answer a connection in time (or did not
// before); true when it answers, and when the X library is missing (nothing to ask).
bool displayAnswers(const std::string& displayName);

} // namespace rt::posix
