// The demo's later word on accepted orders: random cancellations on all three platforms and
// Trendyol Yemek line cancellations that split a package, some minutes after acceptance,
// driven by the simulator's clock and its seed.
#include <algorithm>
#include <set>

#include "tests/tools/SimTestSupport.h"

namespace od::simtest {
namespace {

// Adds helpers to SimPosTest: one accepts an order the way the desk does, and one checks, per
// platform, whether the order now shows as cancelled. The sim, clock and conn members used here
// come from the base fixture.
class SimCancelLaterTest : public SimPosTest {
protected:
    // Accepted as the desk accepts an order on each platform.
    void Accept(SimPlatform platform, const std::string& id) {
        // Each platform accepts through its own request, and each must answer 200. An ASSERT
        // failure here returns only from Accept, so the calling test goes on.
        switch (platform) {
            case SimPlatform::GetirYemek:
                ASSERT_EQ(GetirOrderAction(GetirToken(), id, "verify").status, 200);
                break;
            case SimPlatform::TrendyolYemek:
                ASSERT_EQ(TrendyolPicked(id).status, 200);
                break;
            case SimPlatform::YemekSepeti:
                ASSERT_EQ(YemekSepetiOrderStatus(YemekSepetiToken(), id, "order_accepted").status, 200);
                break;
        }
    }

    // Reads ORDERSTATE of the POS row with PLATFORMTYPE 0 whose ORDERID is the given token. The
    // tests below treat 4 as cancelled and 3 as handed over.
    std::int64_t RowState(const std::string& token) {
        return conn
            .Query("SELECT ORDERSTATE FROM TBL_SIPARIS_PLATFORM_MAIN WHERE PLATFORMTYPE = 0 AND ORDERID = ?",
                   {DbValue::Text(token)})
            .Value(0, "ORDERSTATE")
            .AsInt();
    }

    // Cancelled as the desk would find it: on the relay's cancelled-order list with a note, as a
    // cancelled package, as a POS row in state 4.
    bool CancelledThere(SimPlatform platform, const std::string& id) {
        switch (platform) {
            case SimPlatform::GetirYemek: {
                // Asks the relay's CancelledOrders list with since set to 0, then looks for this
                // id in it.
                const Json list = Getir("GET", "CancelledOrders",
                                        Json{{"token", GetirToken()},
                                             {"restaurantId", Cred().getirRestaurantId},
                                             {"since", 0}}
                                            .dump())
                                      .Parsed();
                // Counts as cancelled only with status 1500 or 1600 and a non-empty cancelNote
                // string. An id missing from the list means not cancelled.
                for (const auto& o : list)
                    if (o["id"] == id)
                        return (o["status"] == 1500 || o["status"] == 1600) && o["cancelNote"].is_string() &&
                               !o["cancelNote"].get<std::string>().empty();
                return false;
            }
            case SimPlatform::TrendyolYemek:
                return sim.TrendyolStatus(id) == "Cancelled";
            case SimPlatform::YemekSepeti:
                return RowState(id) == 4;
        }
        // Reached only if platform holds a value outside the three cases.
        return false;
    }
};

TEST_F(SimCancelLaterTest, AcceptedOrdersAreCancelledSomeMinutesLaterOnEveryPlatform) {
    struct Case {
        const char* name;
        SimPlatform platform;
        int percent;
        bool accepted;
        bool cancelled;
    };
    // percent goes to SetCancelPercent, accepted says whether the order is accepted first, and
    // cancelled is the outcome expected after nine minutes. A cancellation needs both a 100
    // percent chance and an accepted order; at 0 percent nothing happens.
    const Case cases[] = {
        {"getir", SimPlatform::GetirYemek, 100, true, true},
        {"trendyol", SimPlatform::TrendyolYemek, 100, true, true},
        {"yemeksepeti", SimPlatform::YemekSepeti, 100, true, true},
        {"getir never accepted", SimPlatform::GetirYemek, 100, false, false},
        {"trendyol never accepted", SimPlatform::TrendyolYemek, 100, false, false},
        {"yemeksepeti never accepted", SimPlatform::YemekSepeti, 100, false, false},
        {"getir without the option", SimPlatform::GetirYemek, 0, true, false},
        {"yemeksepeti without the option", SimPlatform::YemekSepeti, 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings are passed again for every case, with the same 7, so each case starts from the
        // same setting.
        sim.SetCancelPercent(c.percent, 7);
        const std::string id = sim.GenerateOrder(c.platform);
        if (c.accepted) Accept(c.platform, id);
        // Drops the events from generating and accepting, so the checks below see only what the
        // ticks produce.
        sim.TakeEvents();
        sim.Tick();
        // A tick with the clock unmoved must not cancel: cancellation comes only some minutes
        // after acceptance.
        EXPECT_FALSE(CancelledThere(c.platform, id)) << "not at once";
        clock.Advance(std::chrono::minutes(9));
        sim.Tick();
        EXPECT_EQ(CancelledThere(c.platform, id), c.cancelled);
        // Cases that must not cancel must log nothing. lines.front() in the message runs only when
        // the expectation fails, that is, only when lines is not empty.
        const std::vector<std::string> lines = Lines(sim.TakeEvents());
        if (!c.cancelled) {
            EXPECT_TRUE(lines.empty()) << lines.front();
            continue;
        }
        // Exactly one event, and it must start with the platform name, then 'order', the id and
        // 'cancelled by '. rfind at position 0 works as a starts-with test.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(
            lines[0].rfind(std::string(sim::PlatformName(c.platform)) + " order " + id + " cancelled by ", 0),
            0u)
            << lines[0];
        // Seen once: later ticks do nothing more.
        clock.Advance(std::chrono::minutes(9));
        // Nine more minutes and another tick must log nothing, so an order is cancelled only once.
        sim.Tick();
        EXPECT_TRUE(sim.TakeEvents().empty());
    }
}

// The other side does not cancel a Yemeksepeti order it already handed over; the log says so.
TEST_F(SimCancelLaterTest, ADeliveredYemekSepetiRowIsLeftAlone) {
    // At a 100 percent chance, the accepted YemekSepeti row is set directly to ORDERSTATE 3 in the
    // POS table. Nine minutes later it must still be 3, and the one event must be marked refused.
    sim.SetCancelPercent(100, 7);
    const std::string token = sim.GenerateOrder(SimPlatform::YemekSepeti);
    Accept(SimPlatform::YemekSepeti, token);
    conn.Execute("UPDATE TBL_SIPARIS_PLATFORM_MAIN SET ORDERSTATE = 3 WHERE ORDERID = ?",
                 {DbValue::Text(token)});
    sim.TakeEvents();
    clock.Advance(std::chrono::minutes(9));
    sim.Tick();
    EXPECT_EQ(RowState(token), 3);
    const std::vector<sim::SimEvent> events = sim.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].refused) << events[0].Line();
}

TEST_F(SimCancelLaterTest, SplitsAnAcceptedTrendyolPackageTheWayThePlatformDoes) {
    // A cancel chance of 0 and a split chance of 100 make any change to the package a split, never
    // a cancellation.
    sim.SetCancelPercent(0, 7);
    sim.SetSplitPercent(100);
    // A package's units are the sum of the item counts over all its lines.
    auto units = [&](const std::string& id) {
        std::size_t n = 0;
        const Json p = Trendyol("GET", "/packages/" + id + "?" + StoreQuery()).Parsed();
        for (const auto& line : p["lines"]) n += line["items"].size();
        return n;
    };
    std::string id;
    // Generated orders vary, so up to 20 are tried to find one of two units or more, which the
    // test needs to see a package split.
    for (int i = 0; i < 20 && id.empty(); ++i) {
        const std::string generated = sim.GenerateOrder(SimPlatform::TrendyolYemek);
        if (units(generated) > 1) id = generated;
    }
    ASSERT_FALSE(id.empty()) << "no generated order of two units or more";
    // A GetirYemek order is accepted alongside to show that only TrendyolYemek packages split.
    const std::string getir = sim.GenerateOrder(SimPlatform::GetirYemek);
    Accept(SimPlatform::TrendyolYemek, id);
    Accept(SimPlatform::GetirYemek, getir);
    const std::size_t before = units(id);
    // Package ids before the tick, so the package the split adds can be found by difference.
    const std::set<std::string> packages = [&] {
        const auto ids = sim.TrendyolPackageIds();
        return std::set<std::string>(ids.begin(), ids.end());
    }();
    sim.TakeEvents();
    sim.Tick();
    EXPECT_EQ(sim.TrendyolStatus(id), "Picking") << "not at once";

    clock.Advance(std::chrono::minutes(9));
    sim.Tick();
    // The split cancels the original package and adds exactly one new package. It is in Created,
    // has the same orderNumber, and has fewer units than the original had.
    EXPECT_EQ(sim.TrendyolStatus(id), "Cancelled");
    std::vector<std::string> added;
    for (const auto& p : sim.TrendyolPackageIds())
        if (!packages.count(p)) added.push_back(p);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(sim.TrendyolStatus(added[0]), "Created");
    const Json oldPackage = Trendyol("GET", "/packages/" + id + "?" + StoreQuery()).Parsed();
    const Json newPackage = Trendyol("GET", "/packages/" + added[0] + "?" + StoreQuery()).Parsed();
    EXPECT_EQ(newPackage["orderNumber"], oldPackage["orderNumber"]);
    EXPECT_LT(units(added[0]), before);
    EXPECT_EQ(sim.GetirStatus(getir), 500) << "only Trendyol Yemek packages split";
    const std::vector<std::string> lines = Lines(sim.TakeEvents());
    // Two lines are logged; only the first, which must name the new package, is checked.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("trendyol order " + id + " split by the platform: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("the rest is package " + added[0]), std::string::npos) << lines[0];
}

// A demo run again with the same seed cancels the same orders.
TEST_F(SimCancelLaterTest, TheSameSeedCancelsTheSameOrders) {
    // Each run sets 50 percent with seed 11 again, generates and accepts 12 TrendyolYemek orders,
    // moves nine minutes on and records which ones got cancelled. The second run uses new orders
    // in the same fixture, so matching results mean the draws repeat, not the ids.
    auto run = [&] {
        sim.SetCancelPercent(50, 11);
        std::vector<std::string> ids;
        for (int i = 0; i < 12; ++i) {
            ids.push_back(sim.GenerateOrder(SimPlatform::TrendyolYemek));
            Accept(SimPlatform::TrendyolYemek, ids.back());
        }
        clock.Advance(std::chrono::minutes(9));
        sim.Tick();
        std::vector<bool> cancelled;
        for (const auto& id : ids) cancelled.push_back(sim.TrendyolStatus(id) == "Cancelled");
        return cancelled;
    };
    const std::vector<bool> first = run();
    EXPECT_EQ(run(), first);
    // A 50 percent chance must cancel some but not all of the 12, so the check cannot pass by
    // cancelling all of them or none.
    const auto n = std::count(first.begin(), first.end(), true);
    EXPECT_GT(n, 0);
    EXPECT_LT(n, 12);
}

}  // namespace
}  // namespace od::simtest
