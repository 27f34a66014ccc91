#include "progress.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>

namespace rc {

namespace {

using Clock = std::chrono::steady_clock;

// A reader of the output (a person, or a progress window on a pipe) sees each
// file's line within a fraction of a second; flushing after every small file
// would cost a write for each.
// Copies on several threads ask at once.
bool flushDue() {
    static std::atomic<Clock::rep> last{0};
    const Clock::rep now = Clock::now().time_since_epoch().count();
    Clock::rep seen = last.load(std::memory_order_relaxed);
    const auto step = std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(200));
    return now - seen >= step.count() && last.compare_exchange_strong(seen, now);
}

} // namespace

std::string percentText(int percent) {
    char text[16];
    std::snprintf(text, sizeof text, "\r%3d%%  ", percent);
    return text;
}

FileProgress::FileProgress(TextSink& output, const std::string& line, std::uint64_t size)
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
    // 100% is shown by done() only, once the copy is in place. A line held
    // back behind other copies gets no steps: nobody could watch them.
    if (percent > shown_ && percent < 100 && output_.live()) {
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
