// The simulator's own later word, end to end through the assembled desk with all three
// platforms on: its random cancellations applied once with their reasons, and orders the
// platform cancels while the desk's acceptance answer was lost and the order waits in the
// journal.
#include <gmock/gmock.h>

#include <algorithm>
#include <map>

#include "integration/OrderJournal.h"
#include "tests/desk/BoardFixture.h"

namespace od::testing {
namespace {

using sim::SimFault;
using sim::SimPlatform;
using ::testing::HasSubstr;

class SimulatedCancel : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        ForgetDeskCancellations();
    }

    // The row's state and cancel text; state -1 when it is not stored.
    std::pair<std::int64_t, std::string> Stored(int platform, const std::string& id) {
        const ResultSet r = OrderRow(platform, id);
        if (r.RowCount() != 1) return {-1, ""};
        return {r.Value(0, "ORDERSTATE").AsInt(), r.Value(0, "CANCELREASON").AsString()};
    }

    std::size_t LogLinesWith(const std::string& text) const {
        std::size_t n = 0;
        for (const auto& l : logLines_)
            if (l.find(text) != std::string::npos) ++n;
        return n;
    }
};

struct Platform {
    const char* name;
    SimPlatform sim;
    int type;
    const char* reason;  // the reason the desk applies; nullptr: the note the simulator logged
    // The row carries it as its cancel text; the other side writes Yemeksepeti rows itself.
    bool storedAsText;
};

const Platform kPlatforms[] = {
    {"getir", SimPlatform::GetirYemek, kPlatformGetirYemek, nullptr, true},
    {"trendyol", SimPlatform::TrendyolYemek, kPlatformTrendyolYemek, "Müşteri iptal talep etti", true},
    {"yemeksepeti", SimPlatform::YemekSepeti, kPlatformYemekSepeti, "Platform iptal etti", false},
};

TEST_F(SimulatedCancel, RandomCancellationsOnAllPlatformsAreAppliedOnceAcrossTicksAndARestart) {
    sim_.SetCancelPercent(100, 5);
    std::map<int, std::string> ids;
    for (const Platform& p : kPlatforms) ids[p.type] = sim_.GenerateOrder(p.sim);
    Tick();
    for (const Platform& p : kPlatforms) {
        SCOPED_TRACE(p.name);
        const std::int64_t state = Stored(p.type, ids[p.type]).first;
        EXPECT_TRUE(state == 0 || state == 1) << state;
    }

    sim_.TakeEvents();
    clock_.Advance(std::chrono::minutes(9));
    sim_.Tick();
    std::map<std::string, std::string> said;  // order id -> the simulator's line about it
    for (const auto& e : sim_.TakeEvents()) said[e.orderId] = e.Line();
    Tick();
    ASSERT_EQ(board_->Cancellations().size(), std::size(kPlatforms));
    for (const Platform& p : kPlatforms) {
        SCOPED_TRACE(p.name);
        const std::string& id = ids[p.type];
        ASSERT_THAT(said[id], HasSubstr(" cancelled by "));
        const auto applied = std::find_if(board_->Cancellations().begin(), board_->Cancellations().end(),
                                          [&](const AppliedCancellation& a) { return a.orderId == id; });
        ASSERT_NE(applied, board_->Cancellations().end());
        EXPECT_EQ(applied->platformType, p.type);
        if (p.reason) {
            EXPECT_EQ(applied->reason, p.reason);
        } else {
            EXPECT_THAT(said[id], HasSubstr("(" + applied->reason + ")"));
        }
        const auto [state, text] = Stored(p.type, id);
        EXPECT_EQ(state, 4);
        if (p.storedAsText) {
            EXPECT_EQ(text, applied->reason);
        }
        EXPECT_EQ(LogLinesWith("siparişi " + id), 1u);
    }

    Tick();
    EXPECT_EQ(board_->Cancellations().size(), std::size(kPlatforms));
    RenewDesk();
    Tick();
    Tick();
    EXPECT_TRUE(board_->Cancellations().empty());
    for (const Platform& p : kPlatforms) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(Stored(p.type, ids[p.type]).first, 4);
        EXPECT_EQ(LogLinesWith("siparişi " + ids[p.type]), 1u) << "applied once";
    }
}

// The platform took the acceptance but its answer never arrived: the order waits in the
// journal, and the platform cancels it meanwhile. The kitchen must never see it as being
// prepared.
TEST_F(SimulatedCancel, AnOrderCancelledWhileItsAcceptanceAnswerWasLostIsNeverLeftPreparing) {
    enum class When { BeforeTheNextTick, AfterAnotherLostAnswer, AcrossARestart };
    const struct {
        const char* name;
        SimPlatform platform;
        int type;
        SimFault fault;
        When when;
    } cases[] = {
        {"getir cut", SimPlatform::GetirYemek, kPlatformGetirYemek, SimFault::CutShort(),
         When::BeforeTheNextTick},
        {"getir 500 after processing", SimPlatform::GetirYemek, kPlatformGetirYemek,
         SimFault::AfterProcessing(SimFault::Status(500)), When::AfterAnotherLostAnswer},
        {"getir restart", SimPlatform::GetirYemek, kPlatformGetirYemek, SimFault::CutShort(),
         When::AcrossARestart},
        {"trendyol cut", SimPlatform::TrendyolYemek, kPlatformTrendyolYemek, SimFault::CutShort(),
         When::BeforeTheNextTick},
        {"trendyol 500 after processing", SimPlatform::TrendyolYemek, kPlatformTrendyolYemek,
         SimFault::AfterProcessing(SimFault::Status(500)), When::AfterAnotherLostAnswer},
        {"trendyol restart", SimPlatform::TrendyolYemek, kPlatformTrendyolYemek, SimFault::CutShort(),
         When::AcrossARestart},
    };
    const OrderJournal journal(dir_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = sim_.GenerateOrder(c.platform);
        const int lost = c.when == When::AfterAnotherLostAnswer ? 2 : 1;
        if (c.platform == SimPlatform::GetirYemek)
            sim_.FailWhere({"/restaurants/OrderStatus", "", "orderAction", {"verify"}}, c.fault, lost);
        else
            sim_.FailPath("/mealgw/suppliers/" + sim_.Credentials().trendyolSupplierId + "/packages/picked",
                          c.fault, lost);
        Tick();
        ASSERT_EQ(Stored(c.type, id).first, -1);
        ASSERT_TRUE(journal.Has(c.type, id));
        if (c.platform == SimPlatform::GetirYemek)
            ASSERT_EQ(sim_.GetirStatus(id), 500) << "the platform took the acceptance";
        else
            ASSERT_EQ(sim_.TrendyolStatus(id), "Picking") << "the platform took the acceptance";
        if (c.when == When::AfterAnotherLostAnswer) {
            Tick();
            ASSERT_EQ(Stored(c.type, id).first, -1);
            ASSERT_TRUE(journal.Has(c.type, id));
        }

        if (c.platform == SimPlatform::GetirYemek)
            ASSERT_TRUE(sim_.CancelGetirOrder(id, 1500, "Müşteri vazgeçti"));
        else
            ASSERT_TRUE(sim_.CancelTrendyolPackage(id, 604));
        if (c.when == When::AcrossARestart) RenewDesk();
        for (int tick = 0; tick < 3; ++tick) {
            SCOPED_TRACE(tick);
            Tick();
            const std::int64_t state = Stored(c.type, id).first;
            EXPECT_TRUE(state == -1 || state == 4) << "state " << state;
        }
        EXPECT_FALSE(journal.Has(c.type, id)) << "settled, not asked about forever";
        sim_.ClearFaults();
    }
}

}  // namespace
}  // namespace od::testing
