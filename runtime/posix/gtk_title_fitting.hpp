// A dialog window as wide as its title, so that the title bar shows it whole (the window
// manager cuts a longer one): up to the screen's width, and beyond that the title is
// shortened inside its path, never in the folder name at its end (runtime/window_title).
#pragma once

#include <string>

namespace rt::posix {

// For a GTK dialog not yet shown; `title` is on one line and valid UTF-8. Leaves the
// dialog as it is when GTK lacks a function needed.
void fitDialogToTitle(void* dialog, const std::string& title);

} // namespace rt::posix
