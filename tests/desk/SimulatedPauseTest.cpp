// A timed pause with the real clients against the simulated platforms: each platform hears the
// restaurant closed when staff pause it and opened again once the time is up, also when the
// desk was restarted half-way.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "desk/RestaurantPause.h"
#include "tests/desk/BoardFixture.h"

namespace od::testing {
namespace {

using sim::SimPlatform;
using std::chrono::minutes;

struct PausedPlatform {
    const char* name;
    StorePlatform platform;
    SimPlatform sim;
};

class SimulatedPause : public BoardFixture, public ::testing::WithParamInterface<PausedPlatform> {
protected:
    // A keeper as a freshly started desk makes it, its calls through the real clients.
    std::unique_ptr<RestaurantPauseKeeper> StartKeeper() {
        auto keeper =
            std::make_unique<RestaurantPauseKeeper>(dir_, clock_, log_, [this](StorePlatform p, bool open) {
                return ChangeRestaurantStatus(*factory_, settings_, p, open);
            });
        keeper->Start();
        return keeper;
    }

    // What the platform was told about its restaurant since the last look ("opened", "closed").
    std::vector<std::string> RestaurantEvents(SimPlatform platform) {
        std::vector<std::string> told;
        for (const sim::SimEvent& e : sim_.TakeEvents())
            if (e.about == sim::SimEvent::About::Restaurant && e.platform == platform)
                told.push_back(e.refused ? e.what + " refused" : e.what);
        return told;
    }
};

TEST_P(SimulatedPause, ThePlatformHearsClosedForThePauseAndOpenedAfterIt) {
    const PausedPlatform& c = GetParam();
    auto keeper = StartKeeper();
    sim_.TakeEvents();  // the desk's own opening at start

    ASSERT_EQ(keeper->Pause(c.platform, minutes(15)), "OK");
    EXPECT_EQ(RestaurantEvents(c.sim), std::vector<std::string>{"closed"});
    EXPECT_FALSE(sim_.RestaurantOpen(c.sim));

    clock_.Advance(minutes(7));
    keeper->Check();
    // Restarted half-way: the new desk keeps the restaurant closed and keeps counting.
    keeper = StartKeeper();
    clock_.Advance(minutes(7));
    keeper->Check();
    EXPECT_EQ(RestaurantEvents(c.sim), std::vector<std::string>{});
    EXPECT_FALSE(sim_.RestaurantOpen(c.sim));
    EXPECT_EQ(keeper->StatusOf(c.platform).state, RestaurantPauseKeeper::State::Paused);

    clock_.Advance(minutes(1));
    keeper->Check();
    EXPECT_EQ(RestaurantEvents(c.sim), std::vector<std::string>{"opened"});
    EXPECT_TRUE(sim_.RestaurantOpen(c.sim));
    EXPECT_EQ(keeper->StatusOf(c.platform).state, RestaurantPauseKeeper::State::Open);
    EXPECT_TRUE(LogHas(std::string(StorePlatformTitle(c.platform)) + " restoranı açıldı"));
}

// The platform refuses the reopening for a while: the desk keeps asking every minute until it
// answers, and the restaurant does not stay closed.
TEST_P(SimulatedPause, ARefusedReopenIsAskedAgainUntilThePlatformOpens) {
    const PausedPlatform& c = GetParam();
    auto keeper = StartKeeper();
    ASSERT_EQ(keeper->Pause(c.platform, minutes(15)), "OK");
    sim_.TakeEvents();

    sim_.FailNext(sim::SimFault::Status(503), 1);
    clock_.Advance(minutes(15));
    keeper->Check();
    EXPECT_EQ(keeper->StatusOf(c.platform).state, RestaurantPauseKeeper::State::ReopenFailing);
    EXPECT_FALSE(sim_.RestaurantOpen(c.sim));

    clock_.Advance(RestaurantPauseKeeper::kRetryEvery);
    keeper->Check();
    EXPECT_EQ(RestaurantEvents(c.sim), std::vector<std::string>{"opened"});
    EXPECT_TRUE(sim_.RestaurantOpen(c.sim));
    EXPECT_EQ(keeper->StatusOf(c.platform).state, RestaurantPauseKeeper::State::Open);
}

INSTANTIATE_TEST_SUITE_P(
    AllPlatforms, SimulatedPause,
    ::testing::Values(PausedPlatform{"Getir", StorePlatform::GetirYemek, SimPlatform::GetirYemek},
                      PausedPlatform{"YemekSepeti", StorePlatform::YemekSepeti, SimPlatform::YemekSepeti},
                      PausedPlatform{"Trendyol", StorePlatform::TrendyolYemek, SimPlatform::TrendyolYemek}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace od::testing
