#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace od::testing {

// Stands for the windows' event loop: the workers' completions wait here until the test thread
// runs them.
class Mailbox {
public:
    void Put(std::function<void()> f) {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(f));
        arrived_.notify_all();
    }
    // Runs completions until `done` holds; false when it did not within 60 s of the last one.
    bool RunUntil(const std::function<bool()>& done) {
        while (!done()) {
            std::function<void()> f;
            {
                std::unique_lock lock(mutex_);
                if (!arrived_.wait_for(lock, std::chrono::seconds(60), [this] { return !queue_.empty(); }))
                    return done();
                f = std::move(queue_.front());
                queue_.pop_front();
            }
            f();
            ++ran_;
        }
        return true;
    }
    // Runs completions until `count` have run in all.
    bool RunUntil(std::size_t count) {
        return RunUntil([this, count] { return ran_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> queue_;
    std::size_t ran_ = 0;
};

}  // namespace od::testing
