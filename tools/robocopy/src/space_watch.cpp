/*
 * Keeps one record, shared by all copy threads under a mutex, of whether the destination was found
 * full, and reads free space with fstatvfs outside the lock.
 */
#include "space_watch.hpp"

#include <cerrno>
#include <sys/statvfs.h>

namespace rc {

namespace {

// Bytes free to this user on the file system of "dir"; 0 when unknown.
std::uint64_t freeBytes(int dir) {
    struct statvfs st {};
    if (fstatvfs(dir, &st) != 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

} // namespace

bool SpaceWatch::isFull(int error) {
    return error == ENOSPC || error == EDQUOT;
}

void SpaceWatch::noteFull(int dir, int error) {
    // Free space is read before locking, so the system call does not hold up other threads.
    const std::uint64_t free = freeBytes(dir);
    const std::lock_guard<std::mutex> lock(mutex_);
    full_ = true;
    quota_ = error == EDQUOT;
    freeWhenFull_ = free;
}

bool SpaceWatch::worthTrying(int dir, std::uint64_t size) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!full_) {
            return true;
        }
    }
    const std::uint64_t free = freeBytes(dir);
    const std::lock_guard<std::mutex> lock(mutex_);
    // Finding more free space than when the disk filled clears the full state for every later
    // caller.
    if (free > freeWhenFull_) {
        full_ = false; // space came back (deleted extras, someone made room)
        return true;
    }
    // With a quota, the free space says nothing, so only the check above can let a copy through.
    return !quota_ && size < free;
}

void SpaceWatch::countGivenUp() {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++givenUp_;
}

std::uint64_t SpaceWatch::givenUp() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return givenUp_;
}

} // namespace rc
