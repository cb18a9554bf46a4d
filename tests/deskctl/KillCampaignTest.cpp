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
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <set>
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

// Starts "deskctl COMMAND DIR" with its output thrown away, or kept in `output`.
pid_t SpawnDeskctl(const fs::path& dir, std::string command = "poll-once",
                   const fs::path& output = "/dev/null") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    std::string program = OD_DESKCTL, folder = dir.string();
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

// Faults the simulator has given since the last call.
int FaultsGiven(sim::PlatformSimulator& sim) {
    int n = 0;
    for (const auto& e : sim.TakeEvents()) n += e.about == sim::SimEvent::About::Fault;
    return n;
}

// Waits until the simulator has given a fault or the child has ended by itself; true for the
// fault. The bound only matters when the desk hangs before its acceptances.
bool WaitForFaultOrEnd(sim::PlatformSimulator& sim, pid_t pid, int& status, bool& ended) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (FaultsGiven(sim) > 0) return true;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            return FaultsGiven(sim) > 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Where a run's kill lands, in turn.
enum class KillAt {
    Anywhere,             // a random moment: before main, while fetching, while storing...
    AfterLostReply,       // after an acceptance the platform made whose answer was lost
    AfterCutReply,        // after an acceptance whose answer came cut short
    WhileAcceptingHangs,  // while the desk waits for an answer to an acceptance the platform made
    // Answers that say nothing clear, each given once; the run goes on to its end or is killed
    // right after the answer.
    AfterRateLimitOnProcessed,  // a rate-limit answer to an acceptance the platform made
    AfterHtmlPage,              // a proxy's HTML page with status 200: nothing was accepted
    AfterNotJson,               // a body that is no JSON at all, after the platform accepted
    kKinds
};

TEST(KillCampaign, OrdersSurviveKillsAndLostAcceptanceRepliesStoredOnceEach) {
    // ORDERDESK_KILL_RUNS makes a longer campaign on demand.
    const char* runsWanted = std::getenv("ORDERDESK_KILL_RUNS");
    const int kRuns = runsWanted ? std::max(4, std::atoi(runsWanted)) : 40;
    // The campaign goes on past kRuns until it has this many kills in the middle of taking
    // orders in and of each lost reply, up to a bound.
    const int kWanted = 5;
    const int kMaxRuns = 4 * kRuns;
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
    auto pick = [&random](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    int runs = 0, killedWhileRunning = 0, killedMidIngestion = 0, lostReplies = 0, cutReplies = 0, hangs = 0,
        unclear = 0;
    std::set<int> faultSpecs;  // kind and platform of the faults tried
    std::chrono::steady_clock::duration longestRun{};
    auto enough = [&] {
        return killedMidIngestion >= kWanted && lostReplies >= kWanted && cutReplies >= kWanted;
    };
    for (; runs < kMaxRuns && (runs < kRuns || !enough()); ++runs) {
        for (int k = 0; k < 2; ++k) {
            sim.GenerateOrder(SimPlatform::GetirYemek);
            sim.GenerateOrder(SimPlatform::TrendyolYemek);
        }
        const auto at = static_cast<KillAt>(runs % static_cast<int>(KillAt::kKinds));
        const std::string& acceptPath = pick(0, 1) ? getirAccept : trendyolAccept;
        // Which of the run's acceptances on that path the fault hits.
        const int skip = pick(0, 1);
        switch (at) {
            case KillAt::Anywhere:
                break;
            case KillAt::AfterLostReply:
                sim.FailPath(getirAccept, SimFault::AfterProcessing(SimFault::Status(500, "{}")), 1, skip);
                break;
            case KillAt::AfterCutReply:
                sim.FailPath(trendyolAccept, SimFault::CutShort(), 1, skip);
                break;
            case KillAt::WhileAcceptingHangs:
                sim.FailPath(acceptPath, SimFault::AfterProcessing(SimFault::Hang()), 1, skip);
                break;
            case KillAt::AfterRateLimitOnProcessed:
                sim.FailPath(acceptPath, SimFault::AfterProcessing(SimFault::RateLimit()), 1, skip);
                break;
            case KillAt::AfterHtmlPage:
                sim.FailPath(acceptPath,
                             SimFault::Status(200, "<html><body>Bakım çalışması</body></html>",
                                              "text/html; charset=utf-8"),
                             1, skip);
                break;
            case KillAt::AfterNotJson:
                sim.FailPath(acceptPath, SimFault::AfterProcessing(SimFault::NotJson()), 1, skip);
                break;
            case KillAt::kKinds:
                break;
        }
        faultSpecs.insert(static_cast<int>(at) * 2 + (acceptPath == getirAccept));
        FaultsGiven(sim);
        const int acceptedBefore = AcceptedCount(sim);
        const pid_t pid = SpawnDeskctl(dir);
        ASSERT_GT(pid, 0);
        const auto started = std::chrono::steady_clock::now();
        int status = 0;
        bool ended = false;
        if (at == KillAt::Anywhere) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pick(0, 70)));
        } else {
            const bool given = WaitForFaultOrEnd(sim, pid, status, ended);
            lostReplies += given && at == KillAt::AfterLostReply;
            cutReplies += given && at == KillAt::AfterCutReply;
            hangs += given && at == KillAt::WhileAcceptingHangs;
            unclear += given && at >= KillAt::AfterRateLimitOnProcessed;
            // After a lost or cut reply the desk goes on for a moment; a hanging one holds it.
            if (given && at != KillAt::WhileAcceptingHangs)
                std::this_thread::sleep_for(std::chrono::milliseconds(pick(0, 20)));
        }
        // Half the unclear answers are left to the run's own end: the desk must keep the order
        // in the journal by itself, not only through a kill.
        if (!ended && at >= KillAt::AfterRateLimitOnProcessed && pick(0, 1)) {
            ::waitpid(pid, &status, 0);
            ended = true;
            longestRun = std::max(longestRun, std::chrono::steady_clock::now() - started);
        }
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        } else if (WIFEXITED(status)) {
            longestRun = std::max(longestRun, std::chrono::steady_clock::now() - started);
        }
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

    int orders = 0, lost = 0, doubled = 0, notAccepted = 0, onlyAtTheDesk = 0;
    auto check = [&](int platform, const std::string& id, bool accepted) {
        ++orders;
        const int n = stored[{platform, id}];
        if (n == 0) ++lost;
        if (n > 1) ++doubled;
        if (!accepted) ++notAccepted;
        if (n > 0 && !accepted) ++onlyAtTheDesk;  // stored as accepted, still waiting on the platform
    };
    for (const auto& id : sim.GetirOrderIds()) check(4, id, sim.GetirReceived(id));
    for (const auto& id : sim.TrendyolPackageIds()) check(5, id, sim.TrendyolStatus(id) == "Picking");
    std::cout << "kill campaign: " << runs << " runs, " << killedWhileRunning << " killed while running ("
              << killedMidIngestion << " of them mid-ingestion, " << hangs << " while an acceptance hung), "
              << lostReplies << " acceptance replies lost, " << cutReplies << " cut short, " << unclear
              << " unclear answers (rate limit, HTML page, no JSON), " << faultSpecs.size()
              << " fault specs tried, longest run that ended by itself "
              << std::chrono::duration_cast<std::chrono::milliseconds>(longestRun).count() << " ms, "
              << acceptedBefore << " orders accepted and " << waitingBefore
              << " waiting in the journal before the restart, " << orders << " orders, " << lost << " lost, "
              << doubled << " stored twice, " << notAccepted << " not accepted, " << onlyAtTheDesk
              << " accepted only at the desk\n";
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(onlyAtTheDesk, 0);
    EXPECT_GE(unclear, kWanted);
    EXPECT_EQ(doubled, 0);
    EXPECT_EQ(notAccepted, 0);
    EXPECT_EQ(static_cast<int>(stored.size()), orders);
    // The campaign did what it says: kills in the middle of taking orders in, and acceptance
    // replies lost and cut on the way.
    EXPECT_GE(killedMidIngestion, kWanted);
    EXPECT_GE(lostReplies, kWanted);
    EXPECT_GE(cutReplies, kWanted);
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

// The POS database restored from a backup under a running `deskctl run` (deleted, then the
// copy put back, as a restaurant's IT does it): every order accepted after the copy is in the
// file the POS reads, once, and Ctrl+C still ends the desk.
TEST(KillCampaign, ARestoreUnderARunningDeskLosesNoOrderAcceptedAfterIt) {
    TSiparisGetirYemekEntegrasyon::ResetTokenCache();
    const fs::path dir = fs::temp_directory_path() / ("restorecampaign-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    std::ostringstream out, err;
    ASSERT_EQ(RunDeskCommand({"db-init", dir.string()}, out, err), 0) << err.str();
    SystemClock clock;
    sim::PlatformSimulator sim(clock, {}, 2712);
    sim.Start();
    const SettingsStore settings(dir);
    sim.WriteSettings(settings);
    settings.Write("YEMEKSEPETI", "APIURL", "");
    const fs::path db = dir / "pos.db";

    // Rows of the given orders in the file under the name, read as the POS reads it.
    auto storedCounts = [&](const std::vector<std::string>& ids) {
        std::map<std::string, int> n;
        TConnection pos;
        pos.SetBaseFolder(dir);
        pos.SetConnectionString(settings.Read("SETTINGS", "CONNSTR"));
        pos.Open();
        for (const auto& id : ids)
            n[id] = static_cast<int>(
                pos.Query("SELECT COUNT(*) AS N FROM TBL_SIPARIS_PLATFORM_MAIN WHERE ORDERID = ?",
                          {DbValue::Text(id)})
                    .Value(0, "N")
                    .AsInt());
        return n;
    };
    auto allStored = [&](const std::vector<std::string>& ids) {
        const auto n = storedCounts(ids);
        return std::all_of(n.begin(), n.end(), [](const auto& e) { return e.second >= 1; });
    };
    // The desk ticks every ten seconds; the bound only matters when it never stores them.
    auto waitStored = [&](const std::vector<std::string>& ids) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (!allStored(ids) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return allStored(ids);
    };

    const std::vector<std::string> before = {sim.GenerateOrder(SimPlatform::GetirYemek),
                                             sim.GenerateOrder(SimPlatform::TrendyolYemek)};
    const fs::path output = dir / "run-output.txt";
    const pid_t pid = SpawnDeskctl(dir, "run", output);
    ASSERT_GT(pid, 0);
    struct Stop {
        pid_t pid;
        ~Stop() {
            if (::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
        }
    } stop{pid};
    auto shown = [&output] {
        std::ifstream in(output);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    ASSERT_TRUE(waitStored(before)) << shown();

    const fs::path backup = dir / "backup.db";
    {
        TConnection copy;
        copy.SetBaseFolder(dir);
        copy.SetConnectionString(settings.Read("SETTINGS", "CONNSTR"));
        copy.Open();
        copy.Execute("VACUUM INTO '" + backup.string() + "'");
    }
    fs::remove(db);  // its -wal and -shm stay, as a file manager leaves them
    fs::copy_file(backup, db);
    std::vector<std::string> after;
    for (int i = 0; i < 3; ++i) {
        after.push_back(sim.GenerateOrder(SimPlatform::GetirYemek));
        after.push_back(sim.GenerateOrder(SimPlatform::TrendyolYemek));
    }
    // Nothing here opens the restored file before the desk has: a connection opened beside the
    // old file's log would replay that log into the copy, which no program can prevent.
    const auto reopenedBy = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (shown().find("yeni dosya açıldı") == std::string::npos &&
           std::chrono::steady_clock::now() < reopenedBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const bool storedAfter = waitStored(after);
    ::kill(pid, SIGINT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "Ctrl+C ends the desk";

    EXPECT_TRUE(storedAfter) << shown();
    std::vector<std::string> all = before;
    all.insert(all.end(), after.begin(), after.end());
    for (const auto& [id, n] : storedCounts(all)) EXPECT_EQ(n, 1) << id;
    const std::vector<std::string> getirIds = sim.GetirOrderIds();
    for (const auto& id : after) {
        const bool getir = std::find(getirIds.begin(), getirIds.end(), id) != getirIds.end();
        EXPECT_TRUE(getir ? sim.GetirReceived(id) : sim.TrendyolStatus(id) == "Picking") << id;
    }
    EXPECT_TRUE(OrderJournal(dir).Entries().empty());
    sim.Stop();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace od
