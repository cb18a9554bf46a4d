/*
 * Tests deskctl pause and open against the simulated platforms of the SimProgramFolder fixture.
 * pause closes a platform's restaurant and records the pause in the folder's RestaurantPauseStore;
 * open reopens it and drops the record. A refused close exits 1 and records nothing, and bad
 * arguments exit 2. One test spawns the real deskctl run binary to check what it opens at start,
 * then stops it with SIGINT.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include "desk/RestaurantPause.h"
#include "integration/TSiparisYemekSepetNewEntegrasyon.h"
#include "platforms/TSiparisGetirYemekEntegrasyon.h"
#include "settings/untGeneral.h"
#include "tests/deskctl/SimProgramFolder.h"
#include "tools/DeskCommands.h"
#include "tools/sim/PlatformSimulator.h"

extern char** environ;

namespace od {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class PauseCommand : public SimProgramFolder {
protected:
    PauseCommand() : SimProgramFolder("pausecmd") {}
    // Clears both streams first, so out_ and err_ hold only this call's output.
    int Run(const std::vector<std::string>& args) {
        out_.str("");
        err_.str("");
        return RunDeskCommand(args, out_, err_);
    }

    std::ostringstream out_, err_;
};

TEST_F(PauseCommand, ClosesThePlatformForAWhileAndOpensItAgain) {
    const std::string dir = dir_.string();
    sim_.SetRestaurantOpen(sim::SimPlatform::TrendyolYemek, true);

    // The pause is for 30 minutes; its stored end must lie after the fixture clock's present time.
    ASSERT_EQ(Run({"pause", dir, "trendyol", "30"}), 0) << err_.str();
    EXPECT_FALSE(sim_.RestaurantOpen(sim::SimPlatform::TrendyolYemek));
    EXPECT_THAT(out_.str(), HasSubstr("Trendyol Yemek restoranı 30 dakika durduruldu"));
    const auto pauses = RestaurantPauseStore(dir_).Read();
    ASSERT_EQ(pauses.count(StorePlatform::TrendyolYemek), 1u);
    EXPECT_GT(pauses.at(StorePlatform::TrendyolYemek).until, clock_.Now());

    ASSERT_EQ(Run({"open", dir, "trendyol"}), 0) << err_.str();
    EXPECT_TRUE(sim_.RestaurantOpen(sim::SimPlatform::TrendyolYemek));
    EXPECT_TRUE(RestaurantPauseStore(dir_).Read().empty());
}

TEST_F(PauseCommand, ARefusedClosingIsReportedAndNotRecorded) {
    // The simulator answers the status request with 500, so the close fails with status 1, not the
    // usage status 2, and no pause is stored.
    sim_.FailPath("/restaurants/RestaurantStatus",
                  sim::SimFault::Status(500, R"({"message":"kapatılamadı"})"));
    EXPECT_EQ(Run({"pause", dir_.string(), "getir", "15"}), 1);
    EXPECT_THAT(err_.str(), HasSubstr("deskctl pause: "));
    EXPECT_TRUE(RestaurantPauseStore(dir_).Read().empty());
}

// deskctl run on a folder with pauses: the start opens the restaurants but a paused one, and
// the pause whose end passed while nothing ran is opened.
TEST_F(PauseCommand, RunLeavesAPausedRestaurantClosedAndOpensOneWhoseEndPassed) {
    // All three start closed, so any found open afterwards was opened by run.
    for (const auto p :
         {sim::SimPlatform::GetirYemek, sim::SimPlatform::YemekSepeti, sim::SimPlatform::TrendyolYemek})
        sim_.SetRestaurantOpen(p, false);
    RestaurantPauseStore store(dir_);
    // Getir's pause ended an hour ago; Trendyol's gets a default-constructed entry, which the test
    // expects to keep it closed and its record kept.
    store.Set(StorePlatform::GetirYemek, {clock_.Now() - std::chrono::hours{1}});
    store.Set(StorePlatform::TrendyolYemek, {});

    std::string program = OD_DESKCTL, command = "run", folder = dir_.string(), keep = "--keep-open";
    // posix_spawn needs mutable char pointers, so the strings live in locals and the list ends
    // with nullptr.
    char* argv[] = {program.data(), command.data(), folder.data(), keep.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    // Checks the condition every 5 ms for up to 60 seconds and reports whether it came true.
    auto waitFor = [](const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < limit) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    };
    // Done once Getir is open and only one pause remains, the expired one having been removed.
    const bool opened = waitFor([&] {
        return sim_.RestaurantOpen(sim::SimPlatform::GetirYemek) &&
               RestaurantPauseStore(dir_).Read().size() == 1;
    });
    ::kill(pid, SIGINT);
    int status = 0;
    // If the child has not exited after SIGINT, it is killed and reaped so no deskctl is left
    // running.
    if (!waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    // Asserted only after the child is reaped, so a failure cannot leave it running.
    ASSERT_TRUE(opened) << "the pause whose end passed was not opened";
    EXPECT_TRUE(sim_.RestaurantOpen(sim::SimPlatform::YemekSepeti));
    EXPECT_FALSE(sim_.RestaurantOpen(sim::SimPlatform::TrendyolYemek));
    EXPECT_EQ(RestaurantPauseStore(dir_).Read().count(StorePlatform::TrendyolYemek), 1u);
}

TEST_F(PauseCommand, BadArgumentsAreUsageErrors) {
    const std::string dir = dir_.string();
    // Refused: missing minutes, negative, trailing text, 1441, an unknown platform, open without a
    // platform, and open given minutes.
    const std::vector<std::string> cases[] = {
        {"pause", dir, "trendyol"},        {"pause", dir, "trendyol", "-1"},
        {"pause", dir, "trendyol", "15x"}, {"pause", dir, "trendyol", "1441"},
        {"pause", dir, "uber", "15"},      {"open", dir},
        {"open", dir, "getir", "15"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        EXPECT_EQ(Run(args), 2);
        // open's errors carry the deskctl pause prefix as well.
        EXPECT_THAT(err_.str(), HasSubstr("deskctl pause"));
    }
    // None of the refused calls stored a pause.
    EXPECT_TRUE(RestaurantPauseStore(dir_).Read().empty());
}

}  // namespace
}  // namespace od
