#pragma once
// Work that must not hold up the windows: the board's tick and the staff's platform calls.
// A worker owns a database connection, an HTTP transport and the platform clients of its
// own, made, used and closed on its thread; nothing of them is shared. Jobs reach it as
// queued messages and their results go back to the posting thread the same way.
//
// Who owns what; a job is handed only the objects of the thread it runs on:
//   user-interface thread: the windows and the OrderBoard they show (the list, its filters,
//     the restaurants, the print marks, the alert sound, the POS message), the program's
//     connection (connDB) and its clients.
//   tick worker (ITickWorker, its jobs get OrderTick&): an OrderTick over the worker's own
//     connection and clients; it runs the start's tick (tickets owed, the journal) and, on a
//     desk without poll workers, every tick; each TickResult goes back to the board in the
//     job's completion.
//   poll workers, one per platform (ITickWorker too): each an OrderTick over its own
//     connection, transport and clients that recovers, fetches, accepts, stores (its own
//     transaction) and lists for its platform alone, on its own ten-second schedule; a
//     platform that does not answer holds up only its own worker.
//   action worker (IDeskWorker, its jobs get WorkerServices&): its own connection and
//     clients for state changes, cancel reasons and the restaurant buttons.
// A job's result is written by the job and read by its `done` only: the queue orders them.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "desk/PlatformClients.h"
#include "pos/Database.h"

namespace od {

class DeskLog;
class IClock;
class OrderTick;

// What an action job may use: the objects of the thread it runs on.
struct WorkerServices {
    const SettingsStore& settings;
    TConnection& connection;
    IPlatformClientFactory& clients;
};

// A worker whose jobs run over `S`, the objects of the worker's thread.
template <class S>
class Worker {
public:
    using Job = std::function<void(S&)>;
    // Runs on the posting thread after the job; `failure` is empty when the job ran to its end,
    // otherwise why it did not (it threw, or the worker could not reach the database).
    using Done = std::function<void(const std::string& failure)>;

    virtual ~Worker() = default;
    // Jobs run one after another in the order posted.
    virtual void Post(Job job, Done done) = 0;
    // A job is queued or running.
    virtual bool Busy() const = 0;
    // Ends the exchanges running now within a second, and every later one at once: the
    // program is closing.
    virtual void Abort() = 0;
    // Waits at most `bound` until no job is queued or running; true when none is.
    virtual bool WaitIdle(std::chrono::milliseconds bound) = 0;
};
using IDeskWorker = Worker<WorkerServices>;  // the action worker
using ITickWorker = Worker<OrderTick>;       // the tick worker

// Runs each job at once on the calling thread, over that thread's own objects (tests, and
// tools that have no event loop).
template <class S>
class BasicInlineWorker final : public Worker<S> {
public:
    explicit BasicInlineWorker(S& services) : services_(services) {}
    void Post(typename Worker<S>::Job job, typename Worker<S>::Done done) override {
        std::string failure;
        running_ = true;
        try {
            job(services_);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        running_ = false;
        if (done) done(failure);
    }
    bool Busy() const override { return running_; }
    void Abort() override {}
    bool WaitIdle(std::chrono::milliseconds) override { return !running_; }

private:
    S& services_;
    bool running_ = false;
};
using InlineWorker = BasicInlineWorker<WorkerServices>;
using InlineTickWorker = BasicInlineWorker<OrderTick>;

// The objects a worker thread owns.
template <class S>
class BasicWorkerResources {
public:
    virtual ~BasicWorkerResources() = default;
    virtual S& Services() = 0;
};
using WorkerResources = BasicWorkerResources<WorkerServices>;
using TickResources = BasicWorkerResources<OrderTick>;

// Hands a function to the posting thread's event loop.
using WorkerPostBack = std::function<void(std::function<void()>)>;

template <class S>
class BasicThreadWorker final : public Worker<S> {
public:
    // Made on the worker's thread before its first job (again before a later job when making
    // them failed, e.g. the database was not reachable).
    using MakeResources = std::function<std::unique_ptr<BasicWorkerResources<S>>()>;
    using PostBack = WorkerPostBack;

    BasicThreadWorker(MakeResources make, PostBack postBack, std::shared_ptr<std::atomic<bool>> abort);
    // Aborts, drops the jobs not started, waits for the running one and closes the resources
    // on the worker's thread. `done` of dropped jobs is never called, and no `done` runs after
    // this, also one already handed to the event loop: what it would touch may be gone.
    // Called on the posting thread.
    ~BasicThreadWorker() override;

    void Post(typename Worker<S>::Job job, typename Worker<S>::Done done) override;
    bool Busy() const override { return pending_.load() > 0; }
    void Abort() override { abort_->store(true); }
    bool WaitIdle(std::chrono::milliseconds bound) override;

private:
    void Run();

    MakeResources make_;
    PostBack postBack_;
    std::shared_ptr<std::atomic<bool>> abort_;
    // Cleared by the destructor; completions check it before they run.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::pair<typename Worker<S>::Job, typename Worker<S>::Done>> queue_;
    bool stop_ = false;
    std::atomic<int> pending_{0};
    std::thread thread_;
};
using ThreadWorker = BasicThreadWorker<WorkerServices>;
using TickThreadWorker = BasicThreadWorker<OrderTick>;

extern template class BasicThreadWorker<WorkerServices>;
extern template class BasicThreadWorker<OrderTick>;

// What a worker's own objects are made from: the program folder's settings, and the abort
// flag its transport shares with whatever else closing must end.
struct DeskWorkerSetup {
    const SettingsStore& settings;
    const IClock& clock;
    DeskLog& log;
    std::shared_ptr<std::atomic<bool>> abort;
};
// The action worker's: its own connection (opened as the program's, see pos/ProgramConnection.h),
// transport and clients.
std::unique_ptr<WorkerResources> MakeDeskWorkerResources(const DeskWorkerSetup& setup);
// The tick worker's: the same, and the OrderTick over them (see OrderTick's `printing` and
// `pollersOwnPlatforms`).
std::unique_ptr<TickResources> MakeTickWorkerResources(const DeskWorkerSetup& setup, bool printing,
                                                       bool pollersOwnPlatforms = false);

}  // namespace od
