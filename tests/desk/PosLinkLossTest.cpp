// The POS's database server out of reach while the desk runs (restarted, the POS computer
// rebooted, the network dropped): while it is away no platform is asked and nothing is
// accepted; orders taken before it went wait in the journal; when it is back the desk opens a
// new connection, says so once, and stores every order once.
#include <gmock/gmock.h>

#include "tests/desk/BoardFixture.h"
#include "tests/pos/EmbeddedDecorator.h"

namespace od::testing {
namespace {

using sim::SimPlatform;

// The embedded database behind a link that can drop, behaving as the SQL Server backend does:
// every call on a lost link fails with the driver's communication-link error, the server
// drops the open transaction, and the next check connects again once the server answers.
class DroppingLink : public EmbeddedDecorator {
public:
    using EmbeddedDecorator::EmbeddedDecorator;
    bool serverDown = false;

    bool IsOpen() const override { return !lost_ && inner_.IsOpen(); }
    bool InTransaction() const override { return !lost_ && inner_.InTransaction(); }
    std::optional<std::string> CheckStillThere() override {
        if (!lost_ && !serverDown) return inner_.CheckStillThere();
        Lose();
        if (serverDown) throw DbError("SQL Server bağlantısı koptu, yeniden bağlanılamadı");
        inner_.Close();
        inner_.Open();
        lost_ = false;
        return "SQL Server bağlantısı kopmuştu, yeniden bağlanıldı";
    }
    void BeginTransaction() override {
        Link();
        inner_.BeginTransaction();
    }
    void Commit() override {
        Link();
        inner_.Commit();
    }
    void Rollback() override {
        if (!lost_) inner_.Rollback();
    }
    ResultSet Query(const std::string& sql, const std::vector<DbValue>& p) override {
        Link();
        return inner_.Query(sql, p);
    }
    std::int64_t Execute(const std::string& sql, const std::vector<DbValue>& p) override {
        Link();
        return inner_.Execute(sql, p);
    }
    std::vector<ProcParameter> ProcedureParameters(const std::string& n) override {
        Link();
        return inner_.ProcedureParameters(n);
    }
    ProcResult CallProcedure(const std::string& n, const std::vector<ProcParameter>& p) override {
        Link();
        return inner_.CallProcedure(n, p);
    }

private:
    void Link() {
        if (!serverDown && !lost_) return;
        Lose();
        throw DbError("SQL çalıştırılamadı: [08S01] Communication link failure");
    }
    void Lose() {
        if (!lost_ && inner_.InTransaction()) inner_.Rollback();
        lost_ = true;
    }
    bool lost_ = false;
};

enum class Drop { BetweenTicks, AfterAcceptance, AfterHeader, AfterCommit };

struct DropCase {
    const char* name;
    Drop drop;
};

class PosLinkLoss : public BoardFixture, public ::testing::WithParamInterface<DropCase> {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        OnlyPlatform(kPlatformTrendyolYemek);
        conn_.Close();
        auto link = std::make_unique<DroppingLink>((dir_ / "pos.db").string());
        link_ = link.get();
        conn_.AttachBackend(std::move(link));
        conn_.Open();
    }

    std::vector<std::string> NewOrders(int count) {
        clock_.Advance(std::chrono::minutes(1));
        std::vector<std::string> ids;
        for (int i = 0; i < count; ++i) ids.push_back(sim_.GenerateOrder(SimPlatform::TrendyolYemek));
        return ids;
    }

    int Stored(const std::string& id) { return CountRows("ORDERID = ?", {DbValue::Text(id)}); }

    std::size_t LogCount(const std::string& text) const {
        std::size_t n = 0;
        for (const auto& l : logLines_)
            if (l.find(text) != std::string::npos) ++n;
        return n;
    }

    DroppingLink* link_ = nullptr;
};

TEST_P(PosLinkLoss, OrdersWaitWhileTheServerIsAwayAndAreStoredOnceAfter) {
    const Drop drop = GetParam().drop;
    const std::vector<std::string> before = NewOrders(2);
    Tick();
    ASSERT_EQ(CountRows(), 2);

    const std::vector<std::string> during = NewOrders(3);
    if (drop == Drop::BetweenTicks) {
        link_->serverDown = true;
    } else {
        const SavePoint at = drop == Drop::AfterAcceptance ? SavePoint::AfterAcceptance
                             : drop == Drop::AfterHeader   ? SavePoint::AfterHeader
                                                           : SavePoint::AfterCommit;
        desk_->SameThreadTick().savePoint = [this, at](SavePoint point) {
            if (point == at) link_->serverDown = true;
        };
    }
    if (drop == Drop::BetweenTicks)
        Tick();
    else
        EXPECT_THROW(Tick(), DbError);  // the board's list, read after the store, fails too
    desk_->SameThreadTick().savePoint = {};
    ASSERT_TRUE(link_->serverDown);

    // While the server is away every tick says so and asks no platform.
    sim_.ClearRequests();
    for (int tick = 0; tick < 2; ++tick) {
        logLines_.clear();
        Tick();
        EXPECT_TRUE(LogHas("yeniden bağlanılamadı")) << ::testing::PrintToString(logLines_);
    }
    EXPECT_EQ(sim_.RequestCount(), 0u);

    link_->serverDown = false;
    logLines_.clear();
    Tick();
    Tick();
    EXPECT_EQ(LogCount("yeniden bağlanıldı"), 1u) << ::testing::PrintToString(logLines_);
    for (const auto& id : before) EXPECT_EQ(Stored(id), 1) << id;
    for (const auto& id : during) {
        EXPECT_EQ(Stored(id), 1) << id << ::testing::PrintToString(logLines_);
        EXPECT_EQ(sim_.TrendyolStatus(id), "Picking") << id;
    }
    EXPECT_EQ(CountRows(), 5);
}

INSTANTIATE_TEST_SUITE_P(Drops, PosLinkLoss,
                         ::testing::Values(DropCase{"BetweenTicks", Drop::BetweenTicks},
                                           DropCase{"AfterAcceptance", Drop::AfterAcceptance},
                                           DropCase{"InsideTheStore", Drop::AfterHeader},
                                           DropCase{"AfterCommit", Drop::AfterCommit}),
                         [](const ::testing::TestParamInfo<DropCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace od::testing
