#include "task_pool.hpp"

#include <system_error>

namespace rc {

TaskPool::TaskPool(unsigned threads) {
    try {
        for (unsigned i = 0; i < threads; ++i) {
            threads_.emplace_back([this] { work(); });
        }
    } catch (const std::system_error&) {
        // Fewer threads than asked for (a limit on processes): the ones made
        // do the work, or drain() does it when none could be made.
    }
}

TaskPool::~TaskPool() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    ready_.notify_all();
    for (auto& thread : threads_) {
        thread.join();
    }
}

void TaskPool::submit(std::function<void()> task) {
    push(std::move(task), false);
}

void TaskPool::submitFirst(std::function<void()> task) {
    push(std::move(task), true);
}

void TaskPool::push(std::function<void()> task, bool first) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (first) {
        queue_.push_front(std::move(task));
    } else {
        queue_.push_back(std::move(task));
    }
    lock.unlock();
    ready_.notify_one();
}

void TaskPool::drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (threads_.empty() && !queue_.empty()) {
        auto task = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        task();
        task = nullptr;
        lock.lock();
    }
    idle_.wait(lock, [this] { return queue_.empty() && busy_ == 0; });
}

void TaskPool::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) {
            return;
        }
        auto task = std::move(queue_.front());
        queue_.pop_front();
        ++busy_;
        lock.unlock();
        task();
        task = nullptr; // what the task holds goes before the pool counts it done
        lock.lock();
        --busy_;
        if (queue_.empty() && busy_ == 0) {
            idle_.notify_all();
        }
    }
}

} // namespace rc
