// The window that shows a running copy on the desktop: the job, the file being copied,
// files and bytes done, a bar for the file, speed and time left, and a button that stops
// the copy. GTK 3 must already be loaded and set up (desktop_dialogs.hpp).
#pragma once

#include "runtime/posix/watched_copy.hpp"

#include <memory>
#include <string>

namespace rt::posix {

// The window, shown; nullptr when GTK lacks a function it needs. The caption (the job, in
// the runtime's encoding) is shown on top.
std::unique_ptr<ProgressView> openProgressWindow(const std::string& caption);

} // namespace rt::posix
