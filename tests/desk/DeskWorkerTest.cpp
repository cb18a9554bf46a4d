// The worker thread under the windows: jobs in order on its own thread, completions handed to
// the posting thread, resources made there lazily (and again after a failure), queued jobs
// dropped at destruction.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "Mailbox.h"
#include "desk/DeskWorker.h"
#include "os/Fakes.h"

namespace od {
namespace {

using od::testing::Mailbox;

// Resources that are only a connection object; no database is opened.
class BareResources final : public WorkerResources {
public:
    BareResources(const SettingsStore& settings, IPlatformClientFactory& clients, std::thread::id* madeOn)
        : services_{settings, connection_, clients} {
        *madeOn = std::this_thread::get_id();
    }
    WorkerServices& Services() override { return services_; }

private:
    TConnection connection_;
    WorkerServices services_;
};

class NoClients final : public IPlatformClientFactory {
public:
    std::unique_ptr<TSiparisEntegrasyon> GetirYemek(bool) override { return nullptr; }
    std::unique_ptr<TSiparisEntegrasyon> YemekSepeti(const std::string&) override { return nullptr; }
    std::unique_ptr<TSiparisEntegrasyon> TrendyolYemek() override { return nullptr; }
};

class DeskWorkerTest : public ::testing::Test {
protected:
    std::unique_ptr<ThreadWorker> Make(int failFirst = 0) {
        return std::make_unique<ThreadWorker>(
            [this, failFirst]() -> std::unique_ptr<WorkerResources> {
                if (makes_++ < failFirst) throw std::runtime_error("veritabanına ulaşılamadı");
                return std::make_unique<BareResources>(settings_, clients_, &madeOn_);
            },
            [this](std::function<void()> f) { mail_.Put(std::move(f)); }, abort_);
    }
    std::shared_ptr<std::atomic<bool>> abort_ = std::make_shared<std::atomic<bool>>(false);
    SettingsStore settings_{std::filesystem::temp_directory_path()};
    NoClients clients_;
    Mailbox mail_;
    std::thread::id madeOn_;
    int makes_ = 0;
};

TEST_F(DeskWorkerTest, JobsRunInOrderOnTheWorkerAndCompleteOnThePostingThread) {
    auto worker = Make();
    std::vector<int> ran;  // written by the jobs, read after their completions only
    std::vector<std::thread::id> jobThreads, doneThreads;
    for (int i = 0; i < 5; ++i)
        worker->Post(
            [&, i](WorkerServices&) {
                ran.push_back(i);
                jobThreads.push_back(std::this_thread::get_id());
            },
            [&](const std::string& failure) {
                EXPECT_EQ(failure, "");
                doneThreads.push_back(std::this_thread::get_id());
            });
    ASSERT_TRUE(mail_.RunUntil(5));
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
    for (const auto& id : jobThreads) EXPECT_EQ(id, madeOn_) << "jobs run where the resources were made";
    EXPECT_NE(madeOn_, std::this_thread::get_id());
    for (const auto& id : doneThreads) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_FALSE(worker->Busy());
}

TEST_F(DeskWorkerTest, FailuresReachTheCompletionAndResourcesAreMadeAgain) {
    auto worker = Make(/*failFirst=*/1);
    std::vector<std::string> failures;
    auto done = [&](const std::string& f) { failures.push_back(f); };
    worker->Post([](WorkerServices&) {}, done);  // no database yet
    worker->Post([](WorkerServices&) { throw std::runtime_error("platform yanıt vermedi"); },
                 done);  // the job's own
    worker->Post([](WorkerServices&) {}, done);
    ASSERT_TRUE(mail_.RunUntil(3));
    EXPECT_EQ(failures, (std::vector<std::string>{"veritabanına ulaşılamadı", "platform yanıt vermedi", ""}));
    EXPECT_EQ(makes_, 2);
}

TEST_F(DeskWorkerTest, DestroyingDropsQueuedJobsAndWaitsForTheRunningOne) {
    auto worker = Make();
    std::atomic<int> ran{0};
    std::atomic<bool> started{false};
    // The running job is a platform call that ends only when closing aborts it.
    worker->Post(
        [&](WorkerServices&) {
            started = true;
            const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!abort_->load() && std::chrono::steady_clock::now() < bound) std::this_thread::yield();
            ++ran;
        },
        {});
    for (int i = 0; i < 3; ++i) worker->Post([&](WorkerServices&) { ++ran; }, {});
    EXPECT_TRUE(worker->Busy());
    while (!started) std::this_thread::yield();
    worker.reset();
    EXPECT_TRUE(abort_->load()) << "destroying aborts the running exchange";
    EXPECT_EQ(ran.load(), 1) << "the running job finished, the queued ones never ran";
}

// A completion handed to the event loop before the worker went never runs: what it would
// touch (the board, a window) may be gone by the time the loop turns again.
TEST_F(DeskWorkerTest, NoCompletionRunsAfterTheWorkerIsGone) {
    auto worker = Make();
    bool completed = false;
    worker->Post([](WorkerServices&) {}, [&](const std::string&) { completed = true; });
    ASSERT_TRUE(worker->WaitIdle(std::chrono::seconds(60)));
    worker.reset();
    ASSERT_TRUE(mail_.RunUntil(1)) << "the completion was handed back";
    EXPECT_FALSE(completed);
}

}  // namespace
}  // namespace od
