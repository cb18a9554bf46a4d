// The program's desk on its real workers: each platform polls on a thread of its own, so a
// platform that does not answer keeps no other platform's orders waiting, and its own health
// turns failing as soon as its poll reaches its bound.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "BoardFixture.h"
#include "Mailbox.h"
#include "integration/OrderJournal.h"

namespace od::testing {
namespace {

using sim::SimFault;
using sim::SimPlatform;
using ::testing::HasSubstr;

struct SilentCase {
    const char* name;
    StorePlatform silent;
    const char* path;  // the request the platform does not answer; Trendyol's gets the ids added
};

void PrintTo(const SilentCase& c, std::ostream* os) {
    *os << c.name;
}

class PlatformPollers : public BoardFixture, public ::testing::WithParamInterface<SilentCase> {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        threaded_ =
            std::make_unique<Desk>(DeskParts{settings_, conn_, clock_, os_, sound_, log_, *factory_},
                                   OwnThreads{[this](std::function<void()> f) { mail_.Put(std::move(f)); }});
        board_ = &threaded_->Board();
    }
    void TearDown() override {
        sim_.EndDelays();
        threaded_.reset();  // the workers' connections close before the folder goes
        BoardFixture::TearDown();
    }

    std::string SilentPath() const {
        const std::string path = GetParam().path;
        if (GetParam().silent != StorePlatform::TrendyolYemek) return path;
        return "/mealgw/suppliers/" + sim_.Credentials().trendyolSupplierId + path;
    }
    void Poll(StorePlatform p) {
        ASSERT_TRUE(board_->PostPoll(*threaded_->Poller(p), p, {}, {})) << static_cast<int>(p);
    }
    // Stored, and for Yemeksepeti (whose rows another program writes) accepted on the relay.
    bool CameIn(StorePlatform p, const std::string& order) {
        if (p == StorePlatform::YemekSepeti)
            return CountRequests("/YemekSepeti/OrderStatusUpdate", "order_accepted") > 0;
        return OrderRow(PlatformTypeOf(p), order).RowCount() == 1;
    }

    std::vector<std::string> Lines() const {
        std::lock_guard lock(logMutex_);
        return logLines_;
    }

    Mailbox mail_;
    std::unique_ptr<Desk> threaded_;
};

TEST_P(PlatformPollers, ASilentPlatformKeepsNoOtherPlatformWaiting) {
    const StorePlatform silent = GetParam().silent;
    std::map<StorePlatform, std::string> orders{
        {StorePlatform::GetirYemek, sim_.GenerateOrder(SimPlatform::GetirYemek)},
        {StorePlatform::YemekSepeti, sim_.GenerateOrder(SimPlatform::YemekSepeti)},
        {StorePlatform::TrendyolYemek, sim_.GenerateOrder(SimPlatform::TrendyolYemek)}};
    bool started = false;
    ASSERT_TRUE(board_->PostTick(threaded_->Ticker(), true, {}, [&](std::exception_ptr) { started = true; }));
    ASSERT_TRUE(mail_.RunUntil([&] { return started; }));

    // The silent platform holds its answer for as long as the test looks.
    sim_.FailPath(SilentPath(), SimFault::Delay(std::chrono::minutes(10)));
    for (StorePlatform p : kStorePlatforms) Poll(p);
    const bool othersIn = mail_.RunUntil([&] {
        for (StorePlatform p : kStorePlatforms)
            if (p != silent && (board_->PollRunning(p) || !CameIn(p, orders[p]))) return false;
        return true;
    });
    EXPECT_TRUE(othersIn) << ::testing::PrintToString(Lines());
    EXPECT_TRUE(board_->PollRunning(silent)) << "all of that while the silent platform was still asked";
    for (StorePlatform p : kStorePlatforms) {
        if (p == silent) continue;
        SCOPED_TRACE(static_cast<int>(p));
        EXPECT_TRUE(board_->Health(p).polled);
        EXPECT_FALSE(board_->Health(p).failing) << board_->Health(p).lastError;
    }
    EXPECT_FALSE(board_->Health(silent).polled) << "its poll has not ended";

    // Its answer comes: its order comes in on its own worker.
    sim_.EndDelays();
    sim_.ClearFaults();
    ASSERT_TRUE(mail_.RunUntil([&] { return !board_->AnyTickRunning(); }));
    EXPECT_TRUE(CameIn(silent, orders[silent]));

    // Silent for good: its next poll ends at its bound, and its health says so at once. The short
    // bound is for this poll alone; the other platforms are not polled meanwhile.
    settings_.Write("SERVINEK", "HTTPTOTALTIMEOUT", "2");
    clock_.Advance(std::chrono::minutes(1));
    sim_.GenerateOrder(GetParam().silent == StorePlatform::GetirYemek    ? SimPlatform::GetirYemek
                       : GetParam().silent == StorePlatform::YemekSepeti ? SimPlatform::YemekSepeti
                                                                         : SimPlatform::TrendyolYemek);
    sim_.FailPath(SilentPath(), SimFault::Hang());
    Poll(silent);
    ASSERT_TRUE(mail_.RunUntil([&] { return !board_->PollRunning(silent); }));
    EXPECT_TRUE(board_->Health(silent).failing) << ::testing::PrintToString(Lines());
    EXPECT_THAT(board_->Health(silent).lastError, HasSubstr(SystemHttpTransport::kPastDeadline));
    for (StorePlatform p : kStorePlatforms) {
        if (p != silent) {
            EXPECT_FALSE(board_->Health(p).failing) << static_cast<int>(p);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Silent, PlatformPollers,
    ::testing::Values(SilentCase{"GetirList", StorePlatform::GetirYemek, "/restaurants/orders"},
                      SilentCase{"YemekSepetiAcceptance", StorePlatform::YemekSepeti,
                                 "/YemekSepeti/OrderStatusUpdate"},
                      SilentCase{"TrendyolPackages", StorePlatform::TrendyolYemek, "/packages"}),
    [](const ::testing::TestParamInfo<SilentCase>& info) { return std::string(info.param.name); });

// An order a crash left owed to a silent platform's acceptance: the start does not ask the
// platform (its first poll does), so the other platforms' first polls start at once.
TEST_F(PlatformPollers, TheStartLeavesASilentPlatformsJournalToItsOwnPoll) {
    sim_.GenerateOrder(SimPlatform::GetirYemek);
    const auto fetched = factory_->GetirYemek(false)->GetOrders();
    ASSERT_TRUE(fetched && fetched->Results().size() == 1u);
    const TOrder& owed = *fetched->Results()[0];
    OrderJournal(dir_).Write(owed, "", OrderJournal::Stage::Fetched);
    for (const char* path : {"/restaurants/OrderStatus", "/restaurants/OrderReceived"})
        sim_.FailPath(path, SimFault::Delay(std::chrono::minutes(10)));
    const std::string package = sim_.GenerateOrder(SimPlatform::TrendyolYemek);

    bool started = false;
    ASSERT_TRUE(board_->PostTick(threaded_->Ticker(), true, {}, [&](std::exception_ptr) { started = true; }));
    ASSERT_TRUE(mail_.RunUntil([&] { return started; }));
    EXPECT_EQ(CountRequests("/restaurants/OrderStatus") + CountRequests("/restaurants/OrderReceived"), 0u)
        << "the start asked Getir Yemek nothing";
    EXPECT_TRUE(OrderJournal(dir_).Has(kPlatformGetirYemek, owed.Id)) << "left to Getir Yemek's own poll";

    for (StorePlatform p : kStorePlatforms) Poll(p);
    EXPECT_TRUE(mail_.RunUntil([&] {
        return !board_->PollRunning(StorePlatform::TrendyolYemek) &&
               OrderRow(kPlatformTrendyolYemek, package).RowCount() == 1;
    }));
    EXPECT_TRUE(board_->PollRunning(StorePlatform::GetirYemek)) << "its acceptance is still waiting";

    sim_.EndDelays();
    sim_.ClearFaults();
    ASSERT_TRUE(mail_.RunUntil([&] { return !board_->AnyTickRunning(); }));
    EXPECT_EQ(OrderRow(kPlatformGetirYemek, owed.Id).RowCount(), 1u) << "stored by its own poll";
}

}  // namespace
}  // namespace od::testing
