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

}  // namespace
}  // namespace od
