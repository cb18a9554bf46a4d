// The desk killed (SIGKILL, as a power cut would end it) at random moments while it takes
// orders in, with acceptance replies lost on the way; after a clean restart every order is
// stored exactly once and accepted on its platform.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "integration/OrderJournal.h"
#include "integration/TSiparisYemekSepetNewEntegrasyon.h"
#include "platforms/TSiparisGetirYemekEntegrasyon.h"
#include "pos/Database.h"
#include "settings/untGeneral.h"
#include "tools/DeskCommands.h"
#include "tools/sim/PlatformSimulator.h"

extern char** environ;

namespace od {
namespace {

namespace fs = std::filesystem;
using sim::SimFault;
using sim::SimPlatform;

// Starts "deskctl poll-once DIR" with its output thrown away.
pid_t SpawnPollOnce(const fs::path& dir) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = OD_DESKCTL, command = "poll-once", folder = dir.string();
    char* argv[] = {program.data(), command.data(), folder.data(), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Orders the simulated platforms count as accepted (or acknowledged).
int AcceptedCount(const sim::PlatformSimulator& sim) {
    int n = 0;
    for (const auto& id : sim.GetirOrderIds()) n += sim.GetirReceived(id);
    for (const auto& id : sim.TrendyolPackageIds()) n += sim.TrendyolStatus(id) == "Picking";
    return n;
}

TEST(KillCampaign, OrdersSurviveKillsAndLostAcceptanceRepliesStoredOnceEach) {
    // ORDERDESK_KILL_RUNS makes a longer campaign on demand.
    const char* runsWanted = std::getenv("ORDERDESK_KILL_RUNS");
    const int kRuns = runsWanted ? std::max(1, std::atoi(runsWanted)) : 40;
    TSiparisGetirYemekEntegrasyon::ResetTokenCache();
    TSiparisYemekSepetNewEntegrasyon::ResetTokenCache();
    const fs::path dir = fs::temp_directory_path() / ("killcampaign-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    std::ostringstream out, err;
    ASSERT_EQ(RunDeskCommand({"db-init", dir.string()}, out, err), 0) << err.str();

    SystemClock clock;
    sim::PlatformSimulator sim(clock, {}, 4711);
    sim.Start();
    const SettingsStore settings(dir);
    sim.WriteSettings(settings);
    settings.Write("YEMEKSEPETI", "APIURL", "");  // its orders come from outside the desk
    const std::string getirAccept = "/restaurants/OrderStatus";
    const std::string trendyolAccept =
        "/mealgw/suppliers/" + sim.Credentials().trendyolSupplierId + "/packages/picked";
    sim.GenerateOrders(2);

    // The moments of the kills are what the campaign varies; a fixed seed repeats a run.
    std::mt19937 random(20261213);
    int killedWhileRunning = 0, killedMidIngestion = 0, faults = 0;
    for (int run = 0; run < kRuns; ++run) {
        for (int k = 0; k < 2; ++k) {
            sim.GenerateOrder(SimPlatform::GetirYemek);
            sim.GenerateOrder(SimPlatform::TrendyolYemek);
        }
        if (run % 3 == 1) {
            sim.FailPath(getirAccept, SimFault::AfterProcessing(SimFault::Status(500, "{}")), 1);
            ++faults;
        }
        if (run % 3 == 2) {
            sim.FailPath(trendyolAccept, SimFault::CutShort(), 1);
            ++faults;
        }
        const int acceptedBefore = AcceptedCount(sim);
        const pid_t pid = SpawnPollOnce(dir);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 70)(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFSIGNALED(status)) {
            ++killedWhileRunning;
            // Killed after the platforms had begun to see acceptances: mid-ingestion.
            if (AcceptedCount(sim) > acceptedBefore) ++killedMidIngestion;
        }
        sim.ClearFaults();
    }

    // How far the killed runs got: orders the platforms count as accepted, and orders left
    // waiting in the journal for the restart.
    const int acceptedBefore = AcceptedCount(sim);
    const std::size_t waitingBefore = OrderJournal(dir).Entries().size();

    // The desk starts again and runs undisturbed.
    for (int tick = 0; tick < 2; ++tick) {
        out.str("");
        ASSERT_EQ(RunDeskCommand({"poll-once", dir.string()}, out, err), 0) << err.str() << out.str();
    }

    TConnection conn;
    conn.SetBaseFolder(dir);
    conn.SetConnectionString(settings.Read("SETTINGS", "CONNSTR"));
    conn.Open();
    std::map<std::pair<int, std::string>, int> stored;
    const ResultSet rows = conn.Query("SELECT PLATFORMTYPE, ORDERID FROM TBL_SIPARIS_PLATFORM_MAIN");
    for (std::size_t r = 0; r < rows.RowCount(); ++r)
        ++stored[{static_cast<int>(rows.Value(r, "PLATFORMTYPE").AsInt()),
                  rows.Value(r, "ORDERID").AsString()}];

    int orders = 0, lost = 0, doubled = 0, notAccepted = 0;
    auto check = [&](int platform, const std::string& id, bool accepted) {
        ++orders;
        const int n = stored[{platform, id}];
        if (n == 0) ++lost;
        if (n > 1) ++doubled;
        if (!accepted) ++notAccepted;
    };
    for (const auto& id : sim.GetirOrderIds()) check(4, id, sim.GetirReceived(id));
    for (const auto& id : sim.TrendyolPackageIds()) check(5, id, sim.TrendyolStatus(id) == "Picking");
    std::cout << "kill campaign: " << kRuns << " runs, " << killedWhileRunning << " killed while running ("
              << killedMidIngestion << " of them mid-ingestion), " << faults << " acceptance replies lost, "
              << acceptedBefore << " orders accepted and " << waitingBefore
              << " waiting in the journal before the restart, " << orders << " orders, " << lost << " lost, "
              << doubled << " stored twice, " << notAccepted << " not accepted\n";
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(doubled, 0);
    EXPECT_EQ(notAccepted, 0);
    EXPECT_EQ(static_cast<int>(stored.size()), orders);
    EXPECT_GT(killedWhileRunning, 0);
    const std::int64_t lines =
        conn.Query("SELECT COUNT(*) AS N FROM TBL_SIPARIS_PLATFORM_DETAY").Value(0, "N").AsInt();
    const std::int64_t distinct = conn.Query(
                                          "SELECT COUNT(*) AS N FROM (SELECT DISTINCT BELGEID, ORDERINDEX "
                                          "FROM TBL_SIPARIS_PLATFORM_DETAY)")
                                      .Value(0, "N")
                                      .AsInt();
    EXPECT_EQ(lines, distinct);
    EXPECT_TRUE(OrderJournal(dir).Entries().empty());

    conn.Close();
    sim.Stop();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace od
