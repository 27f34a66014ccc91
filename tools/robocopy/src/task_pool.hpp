// A few threads that run queued tasks: the walk of folders and the runs of
// their files.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace rc {

class TaskPool {
  public:
    explicit TaskPool(unsigned threads);
    // Tasks still waiting are dropped; running ones end first.
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    void submit(std::function<void()> task);
    // Queues a task ahead of all waiting ones.
    void submitFirst(std::function<void()> task);
    // Waits until no task waits or runs; runs them here when no thread could
    // be started.
    void drain();

  private:
    void push(std::function<void()> task, bool first);
    void work();

    std::mutex mutex_;
    std::condition_variable ready_, idle_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> threads_;
    unsigned busy_ = 0;
    bool stopping_ = false;
};

} // namespace rc
