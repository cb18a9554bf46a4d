#pragma once
// One piece of work at a time on a thread of its own, its outcome handed back on the
// user-interface thread. The work must touch nothing the user-interface thread uses: it gets
// what it needs by value or makes it itself (see MatchingServices).
#include <QMetaObject>
#include <QObject>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

namespace od {

class BackgroundTask final : public QObject {
public:
    using QObject::QObject;
    // Waits for running work: it holds its own connection and client, which must close.
    ~BackgroundTask() override { Join(); }

    bool Busy() const { return busy_; }

    // Runs work on a new thread; done gets its result (or the text of what it threw) on this
    // object's thread. False when work is already running.
    template <class R>
    bool Start(std::function<R()> work, std::function<void(R result, std::string failure)> done) {
        if (busy_) return false;
        Join();
        busy_ = true;
        thread_ = std::thread([this, work = std::move(work), done = std::move(done)] {
            auto outcome = std::make_shared<std::pair<R, std::string>>();
            try {
                outcome->first = work();
            } catch (const std::exception& e) {
                outcome->second = e.what();
            } catch (...) {
                outcome->second = "Bilinmeyen hata";
            }
            QMetaObject::invokeMethod(
                this,
                [this, outcome, done] {
                    Join();
                    busy_ = false;
                    done(std::move(outcome->first), std::move(outcome->second));
                },
                Qt::QueuedConnection);
        });
        return true;
    }

    // For progress from the work: f runs on this object's thread.
    void Post(std::function<void()> f) {
        QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
    }

private:
    void Join() {
        if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    }
    std::thread thread_;
    bool busy_ = false;
};

}  // namespace od
