#include "progress.hpp"

#include <chrono>
#include <cstdio>

namespace rc {

namespace {

using Clock = std::chrono::steady_clock;

// A reader of the output (a person, or a progress window on a pipe) sees each
// file's line within a fraction of a second; flushing after every small file
// would cost a write for each.
bool flushDue() {
    static Clock::time_point last;
    const auto now = Clock::now();
    if (now - last < std::chrono::milliseconds(200)) {
        return false;
    }
    last = now;
    return true;
}

} // namespace

std::string percentText(int percent) {
    char text[16];
    std::snprintf(text, sizeof text, "\r%3d%%  ", percent);
    return text;
}

FileProgress::FileProgress(Output& output, const std::string& line, std::uint64_t size)
    : output_(output), size_(size) {
    const bool hasEnd = !line.empty() && line.back() == '\n';
    output_.write(std::string_view(line).substr(0, line.size() - (hasEnd ? 1 : 0)));
    show(0);
}

FileProgress::~FileProgress() {
    end();
}

void FileProgress::update(std::uint64_t copied) {
    if (ended_ || size_ == 0) {
        return;
    }
    const auto percent = static_cast<int>(copied >= size_ ? 100 : copied * 100.0 / size_);
    // 100% is shown by done() only, once the copy is in place.
    if (percent > shown_ && percent < 100) {
        show(percent);
    }
}

void FileProgress::done() {
    if (!ended_) {
        show(100);
        end();
    }
}

void FileProgress::end() {
    if (!ended_) {
        ended_ = true;
        output_.write("\n");
        if (counted_ || flushDue()) {
            output_.flush();
        }
    }
}

void FileProgress::show(int percent) {
    shown_ = percent;
    output_.write(percentText(percent));
    if (percent > 0 && percent < 100) {
        counted_ = true;
        output_.flush(); // a big file: a person watches it count
    }
}

} // namespace rc
