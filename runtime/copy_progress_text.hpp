// The lines a progress window shows for a running copy, in German, from what the copy
// program printed (runtime/copy_output.hpp) and the time it has run.
#pragma once

#include "runtime/copy_output.hpp"

#include <deque>
#include <string>
#include <utility>

namespace rt {

// Bytes copied per second over the last few seconds of a copy.
class CopyRate {
  public:
    void sample(double seconds, std::uint64_t bytes);
    // 0 until the samples span at least a second with bytes copied.
    double bytesPerSecond() const;

  private:
    std::deque<std::pair<double, std::uint64_t>> samples_;
};

struct ProgressLines {
    std::string file;     // "Datei: …" (the file being copied)
    std::string folder;   // "Ordner: …"
    std::string counts;   // files and bytes done
    std::string rate;     // speed and time left, once they can be told; the time run
    double fraction = -1; // the file's share done, 0 to 1; -1 when unknown
    std::string barText;  // "42 %" or empty
};

ProgressLines progressLines(const CopyProgress& progress, double seconds, double bytesPerSecond);

// 1536 -> "1,5 KB"; units of 1024, one decimal, a decimal comma.
std::string bytesText(double bytes);
// 75 -> "1:15", 3725 -> "1:02:05".
std::string durationText(double seconds);

} // namespace rt
