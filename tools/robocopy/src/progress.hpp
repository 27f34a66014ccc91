// The percentage that counts up in place on a file's line while it is copied:
// the file line is printed without its line end, and each new whole percent
// returns to the start of the line ("\r") and overwrites its first columns.
#pragma once

#include "report.hpp"

#include <cstdint>
#include <string>

namespace rc {

class FileProgress {
  public:
    // Prints "line" (a file line) without its line end, then "  0%".
    FileProgress(TextSink& output, const std::string& line, std::uint64_t size);
    // Ends the line when the copy ended without done().
    ~FileProgress();
    FileProgress(const FileProgress&) = delete;
    FileProgress& operator=(const FileProgress&) = delete;

    // Bytes copied so far; prints only when the whole percent changes.
    void update(std::uint64_t copied);
    // Prints "100%" and ends the line.
    void done();
    // Ends the line where it stands (before error lines).
    void end();

  private:
    void show(int percent);

    TextSink& output_;
    std::uint64_t size_;
    int shown_ = -1;
    bool ended_ = false;
    bool counted_ = false; // a percentage between 0 and 100 was shown
};

// "\r 42%  ": the text that overwrites the start of the line.
std::string percentText(int percent);

} // namespace rc
