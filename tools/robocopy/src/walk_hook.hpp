// A seam between two steps of the walk, for tests: it is called when a
// destination folder is open and both sides are listed, before anything in
// it changes, so a test can change the tree at exactly that moment.
#pragma once

#include <cstddef>
#include <string>

namespace rc {

using WalkHook = void (*)(const std::string& destFolder);
void setWalkHook(WalkHook hook);
void callWalkHook(const std::string& destFolder);

} // namespace rc

namespace rc {

// A seam in the removal of a tree: called each time a folder has been emptied,
// with its depth below the folder removed (1 for that folder itself), before
// the removal goes back up to the folder above it.
using RemovalHook = void (*)(std::size_t depth);
void setRemovalHook(RemovalHook hook);
void callRemovalHook(std::size_t depth);

} // namespace rc
