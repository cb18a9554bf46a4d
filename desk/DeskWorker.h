#pragma once
// Work that must not hold up the windows: the board's tick and the staff's platform calls.
// A worker owns a database connection, an HTTP transport and the platform clients of its
// own, made, used and closed on its thread; nothing of them is shared. Jobs reach it as
// queued messages and their results go back to the posting thread the same way.
//
// Who owns what:
//   user-interface thread: the windows, the board core the windows show (OrderBoard), the
//     program's connection (connDB) and its clients, the alert sound, the POS messages.
//   tick worker: a second OrderBoard over its own connection and clients; it polls, stores,
//     accepts and reloads the list; what the windows need of it (list, health, log lines, POS
//     message, alert, automatic print) is handed back as queued messages.
//   action worker: its own connection and clients for state changes, cancel reasons and the
//     restaurant buttons.
// A job's result is written by the job and read by its `done` only: the queue orders them.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "desk/OrderBoard.h"

namespace od {

// What a job may use: the objects of the thread it runs on.
struct WorkerServices {
    const SettingsStore& settings;
    TConnection& connection;
    IPlatformClientFactory& clients;
    OrderBoard* board = nullptr;  // the tick's board on the tick worker; null elsewhere
};

class IDeskWorker {
public:
    using Job = std::function<void(WorkerServices&)>;
    // Runs on the posting thread after the job; `failure` is empty when the job ran to its end,
    // otherwise why it did not (it threw, or the worker could not reach the database).
    using Done = std::function<void(const std::string& failure)>;

    virtual ~IDeskWorker() = default;
    // Jobs run one after another in the order posted.
    virtual void Post(Job job, Done done) = 0;
    // A job is queued or running.
    virtual bool Busy() const = 0;
    // Ends the exchanges running now within a second, and every later one at once: the
    // program is closing.
    virtual void Abort() = 0;
};

// Runs each job at once on the calling thread, over that thread's own services (tests, and
// tools that have no event loop).
class InlineWorker final : public IDeskWorker {
public:
    explicit InlineWorker(WorkerServices services) : services_(services) {}
    void Post(Job job, Done done) override;
    bool Busy() const override { return running_; }
    void Abort() override {}

private:
    WorkerServices services_;
    bool running_ = false;
};

// The objects a worker thread owns.
class WorkerResources {
public:
    virtual ~WorkerResources() = default;
    virtual WorkerServices& Services() = 0;
};

class ThreadWorker final : public IDeskWorker {
public:
    // Made on the worker's thread before its first job (again before a later job when making
    // them failed, e.g. the database was not reachable).
    using MakeResources = std::function<std::unique_ptr<WorkerResources>()>;
    // Hands a function to the posting thread's event loop.
    using PostBack = std::function<void(std::function<void()>)>;

    ThreadWorker(MakeResources make, PostBack postBack, std::shared_ptr<std::atomic<bool>> abort);
    // Aborts, drops the jobs not started, waits for the running one and closes the resources
    // on the worker's thread. `done` of dropped jobs is never called.
    ~ThreadWorker() override;

    void Post(Job job, Done done) override;
    bool Busy() const override { return pending_.load() > 0; }
    void Abort() override { abort_->store(true); }

private:
    void Run();

    MakeResources make_;
    PostBack postBack_;
    std::shared_ptr<std::atomic<bool>> abort_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<Job, Done>> queue_;
    bool stop_ = false;
    std::atomic<int> pending_{0};
    std::thread thread_;
};

// A worker's resources over the program folder's settings: its own connection (opened as the
// program's, see pos/ProgramConnection.h), transport (with the shared abort flag) and clients; with
// `withBoard`, an OrderBoard over them whose hooks `setUpBoard` fills in.
struct DeskWorkerSetup {
    const SettingsStore& settings;
    const IClock& clock;
    IProcessApi& os;
    ISound& sound;
    DeskLog& log;
    std::shared_ptr<std::atomic<bool>> abort;
    bool withBoard = false;
    std::function<void(OrderBoard&)> setUpBoard;
};
std::unique_ptr<WorkerResources> MakeDeskWorkerResources(const DeskWorkerSetup& setup);

// What the tick's board sets off (the POS message, the alert, the automatic print) goes to
// `windows`, the board the windows show, through `toWindows`.
void HandTickToWindows(OrderBoard& ticking, OrderBoard& windows, const ThreadWorker::PostBack& toWindows);

}  // namespace od
