// The output of work done on several threads keeps the order of a walk on one.
#include "ordered_output.hpp"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Collects what goes out.
class Collected : public rc::TextSink {
  public:
    void write(std::string_view text) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        text_.append(text);
    }
    void flush() override {}
    std::string text() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }

  private:
    std::mutex mutex_;
    std::string text_;
};

} // namespace

// A folder's walk hands its files and sub-folders places of their own: what
// they write waits for everything before it, whatever order they end in.
TEST(OrderedOutput, LaterWorkWaitsForTheWorkBeforeIt) {
    Collected out;
    rc::OrderedOutput ordered(out, 1 << 20);
    auto folder = ordered.start();
    folder.write("dir\n");
    auto files = folder.insert();
    auto sub = folder.insert();
    folder.write("left\n"); // after the sub-folder's lines: the folder is left
    EXPECT_TRUE(files.live());
    EXPECT_FALSE(sub.live());

    sub.write("subdir\n");
    auto subFiles = sub.insert();
    subFiles.write("sub file\n");
    files.write("file 1\n");
    EXPECT_EQ(out.text(), "dir\nfile 1\n"); // the first place writes through
    subFiles.end();
    sub.end();
    EXPECT_EQ(out.text(), "dir\nfile 1\n");

    files.write("file 2\n");
    files.end();
    EXPECT_EQ(out.text(), "dir\nfile 1\nfile 2\nsubdir\nsub file\nleft\n");
    EXPECT_TRUE(folder.live());
    folder.end();
    EXPECT_FALSE(folder.live());
}

// Work that returns early drops its writer without end(): what follows its
// place goes out all the same.
TEST(OrderedOutput, ADroppedWriterEndsItsPlace) {
    Collected out;
    rc::OrderedOutput ordered(out, 1 << 20);
    auto folder = ordered.start();
    auto sub = folder.insert();
    folder.write("left\n");
    {
        auto dropped = std::move(sub);
        dropped.write("sub\n");
    }
    EXPECT_EQ(out.text(), "sub\nleft\n");
    folder.end();
}

// Work far ahead waits before it starts while much output is held back, until
// the work before it has ended; with little held back it starts at once.
TEST(OrderedOutput, WorkFarAheadWaitsForItsTurn) {
    Collected out;
    rc::OrderedOutput ordered(out, 8);
    auto root = ordered.start();
    auto first = root.insert();
    auto ahead = root.insert();
    auto further = root.insert();
    ahead.awaitTurn();         // nothing held yet: no wait
    ahead.write("0123456789"); // more than the limit, held
    ahead.end();

    std::atomic<bool> firstEnded{false};
    std::thread before([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        firstEnded = true;
        first.end();
    });
    further.awaitTurn();
    EXPECT_TRUE(firstEnded);
    before.join();
    EXPECT_EQ(out.text(), "0123456789");
    EXPECT_TRUE(further.live());
}

// Many threads writing many places at once: everything comes out once, in order.
TEST(OrderedOutput, ManyThreadsKeepTheOrder) {
    Collected out;
    constexpr int places = 400;
    {
        rc::OrderedOutput ordered(out, 64);
        auto root = ordered.start();
        std::vector<rc::OrderedOutput::Writer> writers;
        for (int i = 0; i < places; ++i) {
            writers.push_back(root.insert());
        }
        root.end();
        std::atomic<int> next{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&] {
                // Taken in order, as the walk's threads take their work, and
                // ended in whatever order the threads happen to run.
                for (int i; (i = next++) < places;) {
                    auto& writer = writers[static_cast<std::size_t>(i)];
                    writer.awaitTurn();
                    for (int line = 0; line < 3; ++line) {
                        writer.write(std::to_string(i) + "." + std::to_string(line) + "\n");
                        std::this_thread::yield();
                    }
                    writer.end();
                }
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
    }
    std::string expected;
    for (int i = 0; i < places; ++i) {
        for (int line = 0; line < 3; ++line) {
            expected += std::to_string(i) + "." + std::to_string(line) + "\n";
        }
    }
    EXPECT_EQ(out.text(), expected);
}
