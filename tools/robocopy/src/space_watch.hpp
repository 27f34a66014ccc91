// What the run knows about a full destination. Once a copy failed because
// the disk or the quota was full, further copies are not tried (nor retried)
// while the free space stays as it was, so a full disk fails the rest of the
// run at once instead of trying and waiting for each file.
#pragma once

#include <cstdint>
#include <mutex>

namespace rc {

class SpaceWatch {
  public:
    // True for the errors of a full disk or quota.
    static bool isFull(int error);

    // Notes a copy into the open folder "dir" that failed with a full-disk error.
    void noteFull(int dir, int error);

    // Whether a copy of "size" bytes into the open folder "dir" can succeed:
    // always before the destination was found full; afterwards only when space
    // came back (more is free than when it was full) or, on a full disk (not a
    // quota, which the free space does not show), when the file fits in what
    // is free.
    bool worthTrying(int dir, std::uint64_t size);

    // Files given up because the destination was full.
    void countGivenUp();
    std::uint64_t givenUp() const;

  private:
    mutable std::mutex mutex_;
    bool full_ = false;
    bool quota_ = false;
    std::uint64_t freeWhenFull_ = 0;
    std::uint64_t givenUp_ = 0;
};

} // namespace rc
