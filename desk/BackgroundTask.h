#pragma once
// One piece of a window's work at a time on the desk's action worker (desk/DeskWorker.h), its
// outcome handed back on the user-interface thread. The work runs over the worker's own
// services (its connection among them) and must touch nothing the user-interface thread uses:
// anything else it needs it gets by value or makes itself.
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include "desk/DeskWorker.h"

namespace od {

class BackgroundTask final : public QObject {
public:
    // `worker` outlives this object.
    explicit BackgroundTask(IDeskWorker& worker) : worker_(worker) {}
    // The work's progress messages name this object: it stays until the work has ended.
    ~BackgroundTask() override {
        while (running_->load() && worker_.Busy()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    bool Busy() const { return busy_; }

    // Queues work on the worker; done gets its result (or the text of what it threw, or why
    // the worker could not run it) on this object's thread. False when work is already running.
    template <class R>
    bool Start(std::function<R(WorkerServices&)> work,
               std::function<void(R result, std::string failure)> done) {
        if (busy_) return false;
        busy_ = true;
        running_->store(true);
        auto outcome = std::make_shared<std::pair<R, std::string>>();
        QPointer<BackgroundTask> self = this;
        worker_.Post(
            [work = std::move(work), outcome, running = running_](WorkerServices& services) {
                try {
                    outcome->first = work(services);
                } catch (const std::exception& e) {
                    outcome->second = e.what();
                } catch (...) {
                    outcome->second = "Bilinmeyen hata";
                }
                running->store(false);
            },
            [self, outcome, done = std::move(done), running = running_](const std::string& failure) {
                running->store(false);  // also when the worker could not run the work at all
                if (!self) return;
                self->busy_ = false;
                done(std::move(outcome->first), failure.empty() ? std::move(outcome->second) : failure);
            });
        return true;
    }

    // For progress from the work: f runs on this object's thread.
    void Post(std::function<void()> f) {
        QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
    }

private:
    IDeskWorker& worker_;
    std::shared_ptr<std::atomic<bool>> running_ = std::make_shared<std::atomic<bool>>(false);
    bool busy_ = false;
};

}  // namespace od
