/*
 * Keeps the test hooks in atomics, so a hook set on one thread is seen by any thread that calls
 * it; each call does nothing while no hook is set.
 */
#include "walk_hook.hpp"

#include <atomic>

namespace rc {

namespace {
std::atomic<WalkHook> walkHook{nullptr};
std::atomic<RemovalHook> removalHook{nullptr};
} // namespace

void setWalkHook(WalkHook hook) {
    walkHook.store(hook);
}

void callWalkHook(const std::string& destFolder) {
    if (const WalkHook hook = walkHook.load()) {
        hook(destFolder);
    }
}

void setRemovalHook(RemovalHook hook) {
    removalHook.store(hook);
}

void callRemovalHook(std::size_t depth) {
    if (const RemovalHook hook = removalHook.load()) {
        hook(depth);
    }
}

} // namespace rc
