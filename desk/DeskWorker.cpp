/*
 * Runs each worker's jobs on a thread of its own, over objects made and destroyed on that thread.
 * Post queues a job with its completion and wakes Run. Run makes the resources when it has none,
 * runs the job, lowers the pending count and wakes idle waiters. It then hands the completion to
 * the posting thread through postBack_, guarded by the alive flag. WorkerOwn holds the connection,
 * transport and clients that both kinds of resources are built on.
 */
#include "desk/DeskWorker.h"

#include "desk/OrderTick.h"
#include "integration/HttpTransport.h"
#include "pos/ProgramConnection.h"

namespace od {

template <class S>
BasicThreadWorker<S>::BasicThreadWorker(MakeResources make, PostBack postBack,
                                        std::shared_ptr<std::atomic<bool>> abort)
    : make_(std::move(make)), postBack_(std::move(postBack)), abort_(std::move(abort)) {
    // A worker made without a shared flag gets one of its own, so Abort and the destructor always
    // have a flag to set.
    if (!abort_) abort_ = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([this] { Run(); });
}

template <class S>
BasicThreadWorker<S>::~BasicThreadWorker() {
    // Cleared first, so a completion already handed to the event loop finds it false and does
    // nothing.
    alive_->store(false);
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        // Dropped jobs leave the pending count too, so only the running job keeps Busy true.
        pending_ -= static_cast<int>(queue_.size());
        queue_.clear();
    }
    abort_->store(true);
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

template <class S>
void BasicThreadWorker<S>::Post(typename Worker<S>::Job job, typename Worker<S>::Done done) {
    {
        std::lock_guard lock(mutex_);
        // Once the worker is stopping, jobs are refused and their done never runs.
        if (stop_) return;
        queue_.emplace_back(std::move(job), std::move(done));
        ++pending_;
    }
    wake_.notify_one();
}

template <class S>
bool BasicThreadWorker<S>::WaitIdle(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, bound, [this] { return pending_.load() == 0; });
}

template <class S>
void BasicThreadWorker<S>::Run() {
    std::unique_ptr<BasicWorkerResources<S>> resources;
    for (;;) {
        std::pair<typename Worker<S>::Job, typename Worker<S>::Done> next;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_) break;
            next = std::move(queue_.front());
            queue_.pop_front();
        }
        std::string failure;
        try {
            // When making the resources throws, resources stays null and the next job tries again.
            // This job fails with the exception's text.
            if (!resources) resources = make_();
            next.first(resources->Services());
        } catch (const std::exception& e) {
            failure = e.what();
            // An empty failure text would read as success.
            if (failure.empty()) failure = "bilinmeyen hata";
        }
        {
            std::lock_guard lock(mutex_);
            // Lowered before the completion is posted, so a done that checks Busy or posts another
            // job sees this one as finished.
            --pending_;
        }
        idle_.notify_all();
        if (next.second)
            postBack_([alive = alive_, done = std::move(next.second), failure] {
                if (*alive) done(failure);
            });
    }
    resources.reset();  // the connection closes on the thread that used it
}

template class BasicThreadWorker<WorkerServices>;
template class BasicThreadWorker<OrderTick>;

namespace {

// A worker's own connection, transport (with the shared abort flag) and clients.
struct WorkerOwn {
    // Members are built in declaration order: first the unopened connection, then the transport
    // with the abort flag, then the clients holding the connection's address. The body opens the
    // connection last, and a failure there fails the making of the resources.
    explicit WorkerOwn(const DeskWorkerSetup& s)
        : transport([&s] {
              HttpTransportOptions o = SystemHttpTransport::OptionsFromSettings(s.settings);
              o.abort = s.abort;
              return o;
          }()),
          clients(TClientContext{s.settings, &connection, s.clock, transport, s.settings.ProgramFolder()}) {
        OpenProgramConnection(connection, s.settings, kProgramCommandTimeout);
    }
    TConnection connection;
    SystemHttpTransport transport;
    PlatformClientFactory clients;
};

class DeskWorkerResources final : public WorkerResources {
public:
    explicit DeskWorkerResources(const DeskWorkerSetup& s)
        : own_(s), services_{s.settings, own_.connection, own_.clients}, log_(s.log) {}
    // Called inside Run's try block, so a failed reopen or an unwritable log line becomes the
    // job's failure.
    WorkerServices& Services() override {
        // Before each staff action, as the tick does before each poll: a link the server
        // dropped is opened again, a restored database file is the one written to.
        if (auto reopened = own_.connection.CheckStillThere()) log_.Log("Veri Tabanı : " + *reopened);
        return services_;
    }

private:
    WorkerOwn own_;
    WorkerServices services_;
    DeskLog& log_;
};

class TickWorkerResources final : public TickResources {
public:
    // own_ is declared before tick_, so the OrderTick is built over the already opened connection.
    TickWorkerResources(const DeskWorkerSetup& s, bool printing, bool pollersOwnPlatforms)
        : own_(s),
          tick_(TickServices{s.settings, own_.connection, s.clock, s.log, own_.clients}, printing,
                pollersOwnPlatforms) {}
    OrderTick& Services() override { return tick_; }

private:
    WorkerOwn own_;
    OrderTick tick_;
};

}  // namespace

std::unique_ptr<WorkerResources> MakeDeskWorkerResources(const DeskWorkerSetup& setup) {
    return std::make_unique<DeskWorkerResources>(setup);
}

std::unique_ptr<TickResources> MakeTickWorkerResources(const DeskWorkerSetup& setup, bool printing,
                                                       bool pollersOwnPlatforms) {
    return std::make_unique<TickWorkerResources>(setup, printing, pollersOwnPlatforms);
}

}  // namespace od
