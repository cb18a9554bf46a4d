#include "desk/DeskWorker.h"

#include "integration/HttpTransport.h"
#include "pos/ProgramConnection.h"

namespace od {

void InlineWorker::Post(Job job, Done done) {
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

ThreadWorker::ThreadWorker(MakeResources make, PostBack postBack, std::shared_ptr<std::atomic<bool>> abort)
    : make_(std::move(make)), postBack_(std::move(postBack)), abort_(std::move(abort)) {
    if (!abort_) abort_ = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([this] { Run(); });
}

ThreadWorker::~ThreadWorker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        pending_ -= static_cast<int>(queue_.size());
        queue_.clear();
    }
    abort_->store(true);
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void ThreadWorker::Post(Job job, Done done) {
    {
        std::lock_guard lock(mutex_);
        if (stop_) return;
        queue_.emplace_back(std::move(job), std::move(done));
        ++pending_;
    }
    wake_.notify_one();
}

void ThreadWorker::Run() {
    std::unique_ptr<WorkerResources> resources;
    for (;;) {
        std::pair<Job, Done> next;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_) break;
            next = std::move(queue_.front());
            queue_.pop_front();
        }
        std::string failure;
        try {
            if (!resources) resources = make_();
            next.first(resources->Services());
        } catch (const std::exception& e) {
            failure = e.what();
            if (failure.empty()) failure = "bilinmeyen hata";
        }
        --pending_;
        if (next.second) postBack_([done = std::move(next.second), failure] { done(failure); });
    }
    resources.reset();  // the connection closes on the thread that used it
}

namespace {

class DeskWorkerResources final : public WorkerResources {
public:
    explicit DeskWorkerResources(const DeskWorkerSetup& s)
        : transport_([&s] {
              HttpTransportOptions o = SystemHttpTransport::OptionsFromSettings(s.settings);
              o.abort = s.abort;
              return o;
          }()),
          clients_(TClientContext{s.settings, &connection_, s.clock, transport_, s.settings.ProgramFolder()}),
          services_{s.settings, connection_, clients_, nullptr} {
        OpenProgramConnection(connection_, s.settings, kProgramCommandTimeout);
        if (s.withBoard) {
            board_ = std::make_unique<OrderBoard>(
                BoardServices{s.settings, connection_, s.clock, s.os, s.sound, s.log, clients_});
            if (s.setUpBoard) s.setUpBoard(*board_);
            services_.board = board_.get();
        }
    }
    WorkerServices& Services() override { return services_; }

private:
    TConnection connection_;
    SystemHttpTransport transport_;
    PlatformClientFactory clients_;
    WorkerServices services_;
    std::unique_ptr<OrderBoard> board_;
};

}  // namespace

std::unique_ptr<WorkerResources> MakeDeskWorkerResources(const DeskWorkerSetup& setup) {
    return std::make_unique<DeskWorkerResources>(setup);
}

void HandTickToWindows(OrderBoard& ticking, OrderBoard& windows, const ThreadWorker::PostBack& toWindows) {
    OrderBoard* w = &windows;
    ticking.notifyPos = [w, toWindows] { toWindows([w] { w->NotifyPosNow(); }); };
    ticking.startAlert = [w, toWindows] { toWindows([w] { w->Alert().StartIfIdle(); }); };
    ticking.autoPrint = [w, toWindows](int id, const std::string& orderId) {
        toWindows([w, id, orderId] {
            if (w->autoPrint) w->autoPrint(id, orderId);
        });
    };
}

}  // namespace od
