// The preparation time staff set reaches Trendyol Yemek with the acceptance of the next
// package, through the desk's own tick against the simulated supplier API, without a restart.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "desk/PreparationTime.h"
#include "tests/desk/BoardFixture.h"

namespace od::testing {
namespace {

class SimulatedPreparation : public BoardFixture {
protected:
    // The preparation time the acceptance of `packageId` carried; nullopt when it was not accepted.
    std::optional<int> SentWithAcceptance(const std::string& packageId) {
        const std::string picked =
            "/mealgw/suppliers/" + sim_.Credentials().trendyolSupplierId + "/packages/picked";
        for (const auto& r : sim_.RequestsTo(picked)) {
            const auto body = nlohmann::json::parse(r.body, nullptr, false);
            if (body.is_object() && body.value("packageId", "") == packageId &&
                body.contains("preparationTime") && body["preparationTime"].is_number_integer())
                return body["preparationTime"].get<int>();
        }
        return std::nullopt;
    }
};

TEST_F(SimulatedPreparation, EachAcceptanceCarriesThePreparationTimeSetBeforeIt) {
    OnlyPlatform(kPlatformTrendyolYemek);
    struct Case {
        const char* what;
        std::optional<int> staffSet;  // through the desk's setting
        const char* fileHolds;        // written into the file by another hand; nullptr: left alone
        int sent;
    };
    // In order, on one running desk: each row's change applies to the next package.
    const Case cases[] = {
        {"nothing set: as always", std::nullopt, nullptr, 30},
        {"staff set 45", 45, nullptr, 45},
        {"staff set the longest", 90, nullptr, 90},
        {"the POS left a value the platform would refuse", std::nullopt, "200", 30},
        {"staff set the shortest", 10, nullptr, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.staffSet) {
            ASSERT_EQ(SetPreparationMinutes(settings_, StorePlatform::TrendyolYemek, *c.staffSet, log_), "");
        }
        if (c.fileHolds) settings_.Write("TRENDYOLYEMEK", "HAZIRLIKSURESI", c.fileHolds);
        const std::string id = sim_.GenerateOrder(sim::SimPlatform::TrendyolYemek);
        Tick();
        EXPECT_EQ(SentWithAcceptance(id), c.sent);
        EXPECT_EQ(sim_.TrendyolStatus(id), "Picking");
    }
    EXPECT_TRUE(LogHas("Trendyol Yemek hazırlık süresi 30 dk'dan 45 dk'ya değiştirildi"));
}

}  // namespace
}  // namespace od::testing
