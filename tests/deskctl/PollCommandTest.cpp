#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "integration/TSiparisYemekSepetNewEntegrasyon.h"
#include "platforms/TSiparisGetirYemekEntegrasyon.h"
#include "settings/untGeneral.h"
#include "tools/DeskCommands.h"
#include "tools/sim/PlatformSimulator.h"

namespace od {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// deskctl poll-once on a folder made by db-init, against the simulator: the whole pipeline
// a back-office machine runs, in one command.
TEST(PollOnce, StoresTheWaitingOrdersOfAllPlatformsAndPrintsTheLog) {
    TSiparisGetirYemekEntegrasyon::ResetTokenCache();
    TSiparisYemekSepetNewEntegrasyon::ResetTokenCache();
    const fs::path dir = fs::temp_directory_path() / ("pollonce-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    std::ostringstream out, err;
    ASSERT_EQ(RunDeskCommand({"db-init", dir.string()}, out, err), 0) << err.str();

    SystemClock clock;
    sim::PlatformSimulator sim(clock);
    sim.Start();
    sim.WriteSettings(SettingsStore(dir));
    sim.GenerateOrder(sim::SimPlatform::GetirYemek);
    sim.GenerateOrder(sim::SimPlatform::TrendyolYemek);
    sim.FailPath("/mealgw/suppliers/" + sim.Credentials().trendyolSupplierId + "/packages/picked",
                 sim::SimFault::Status(500, R"({"errors":[{"key":"x","message":"kapalı"}]})"));

    out.str("");
    EXPECT_EQ(RunDeskCommand({"poll-once", dir.string()}, out, err), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("Trendyol Yemek Sipariş Alımında Hata : "));
    EXPECT_THAT(out.str(), HasSubstr("1 order(s) listed"));  // Getir stored, Trendyol kept for later
    EXPECT_TRUE(fs::exists(dir / "LOGS"));

    sim.ClearFaults();
    out.str("");
    EXPECT_EQ(RunDeskCommand({"poll-once", dir.string()}, out, err), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("2 order(s) listed"));

    std::ostringstream usage;
    EXPECT_EQ(RunDeskCommand({"poll-once"}, out, usage), 2);
    EXPECT_THROW(RunDeskCommand({"poll-once", (dir / "nope").string()}, out, err), std::runtime_error);
    sim.Stop();
    fs::remove_all(dir);
}

// Each poll-once is a fresh start over the same folder: a cancellation is printed by the one
// that applies it, and by no later one.
TEST(PollOnce, PrintsOneLinePerCancellationApplied) {
    TSiparisGetirYemekEntegrasyon::ResetTokenCache();
    const fs::path dir = fs::temp_directory_path() / ("pollonce-cancel-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    std::ostringstream out, err;
    ASSERT_EQ(RunDeskCommand({"db-init", dir.string()}, out, err), 0) << err.str();

    SystemClock clock;
    sim::PlatformSimulator sim(clock);
    sim.Start();
    sim.WriteSettings(SettingsStore(dir));
    const std::string getir = sim.GenerateOrder(sim::SimPlatform::GetirYemek);
    const std::string trendyol = sim.GenerateOrder(sim::SimPlatform::TrendyolYemek);
    ASSERT_EQ(RunDeskCommand({"poll-once", dir.string()}, out, err), 0) << err.str();
    ASSERT_TRUE(sim.CancelGetirOrder(getir, 1600, "Adres bulunamadı"));
    ASSERT_TRUE(sim.CancelTrendyolPackage(trendyol, 605));

    auto count = [](const std::string& text, const std::string& part) {
        std::size_t n = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    };
    for (const std::size_t expected : {1u, 0u}) {
        SCOPED_TRACE(expected);
        out.str("");
        EXPECT_EQ(RunDeskCommand({"poll-once", dir.string()}, out, err), 0) << err.str();
        EXPECT_EQ(count(out.str(), "Getir Yemek siparişi " + getir), expected) << out.str();
        EXPECT_EQ(count(out.str(), "Trendyol Yemek siparişi " + trendyol), expected) << out.str();
        if (expected == 1) {
            EXPECT_THAT(out.str(), HasSubstr("platform iptal etti: Adres bulunamadı"));
            EXPECT_THAT(out.str(), HasSubstr("platform iptal etti: Sipariş gecikti, müşteri istemiyor"));
        }
    }
    sim.Stop();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace od
