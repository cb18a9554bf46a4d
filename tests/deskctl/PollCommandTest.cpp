#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "integration/HttpTransport.h"
#include "integration/OrderJournal.h"
#include "integration/TSiparisYemekSepetNewEntegrasyon.h"
#include "os/Fakes.h"
#include "platforms/TSiparisGetirYemekEntegrasyon.h"
#include "settings/untGeneral.h"
#include "tests/deskctl/SimProgramFolder.h"
#include "tools/DeskCommands.h"
#include "tools/PollCommand.h"
#include "tools/sim/PlatformSimulator.h"

extern char** environ;

namespace od {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class PollOnce : public SimProgramFolder {
protected:
    PollOnce() : SimProgramFolder("pollonce") {}
};

// deskctl poll-once: the whole pipeline a back-office machine runs, in one command.
TEST_F(PollOnce, StoresTheWaitingOrdersOfAllPlatformsAndPrintsTheLog) {
    std::ostringstream out, err;
    sim_.GenerateOrder(sim::SimPlatform::GetirYemek);
    sim_.GenerateOrder(sim::SimPlatform::TrendyolYemek);
    sim_.FailPath("/mealgw/suppliers/" + sim_.Credentials().trendyolSupplierId + "/packages/picked",
                  sim::SimFault::Status(500, R"({"errors":[{"key":"x","message":"kapalı"}]})"));

    EXPECT_EQ(RunDeskCommand({"poll-once", dir_.string()}, out, err), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("Trendyol Yemek Sipariş Alımında Hata : "));
    EXPECT_THAT(out.str(), HasSubstr("1 order(s) listed"));  // Getir stored, Trendyol kept for later
    EXPECT_TRUE(fs::exists(dir_ / "LOGS"));

    sim_.ClearFaults();
    out.str("");
    EXPECT_EQ(RunDeskCommand({"poll-once", dir_.string()}, out, err), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("2 order(s) listed"));

    std::ostringstream usage;
    EXPECT_EQ(RunDeskCommand({"poll-once"}, out, usage), 2);
    EXPECT_THROW(RunDeskCommand({"poll-once", (dir_ / "nope").string()}, out, err), std::runtime_error);
}

// Every exchange of every polled platform hangs (the simulator's any=hang): the tick still
// ends, each platform's poll cut once at its bound, and the orders are taken on the next tick.
TEST_F(PollOnce, ATickWhoseEveryExchangeHangsEndsWithOneBoundLinePerPlatform) {
    SettingsStore(dir_).Write("SERVINEK", "HTTPTOTALTIMEOUT", "1");
    sim_.GenerateOrder(sim::SimPlatform::GetirYemek);
    sim_.GenerateOrder(sim::SimPlatform::TrendyolYemek);
    sim_.FailNext(sim::SimFault::Hang(std::chrono::seconds(30)), 1'000'000);

    std::ostringstream out, err;
    EXPECT_EQ(RunDeskCommand({"poll-once", dir_.string()}, out, err), 0) << err.str();
    const std::string log = out.str();
    std::size_t bounds = 0;
    for (std::size_t at = log.find(SystemHttpTransport::kPastDeadline); at != std::string::npos;
         at = log.find(SystemHttpTransport::kPastDeadline, at + 1))
        ++bounds;
    EXPECT_EQ(bounds, 2u) << log;
    for (const char* prefix : {"Getir Yemek Sipariş Alımında Hata", "Trendyol Yemek Sipariş Alımında Hata"})
        EXPECT_THAT(log, HasSubstr(prefix));

    // The next tick with the usual bound, so a busy machine cannot cut it too.
    SettingsStore(dir_).Write("SERVINEK", "HTTPTOTALTIMEOUT", "60");
    sim_.ClearFaults();
    out.str("");
    EXPECT_EQ(RunDeskCommand({"poll-once", dir_.string()}, out, err), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("2 order(s) listed")) << out.str();
}

// Each poll-once is a fresh start over the same folder: a cancellation is printed by the one
// that applies it, and by no later one.
TEST_F(PollOnce, PrintsOneLinePerCancellationApplied) {
    std::ostringstream out, err;
    const std::string getir = sim_.GenerateOrder(sim::SimPlatform::GetirYemek);
    const std::string trendyol = sim_.GenerateOrder(sim::SimPlatform::TrendyolYemek);
    ASSERT_EQ(RunDeskCommand({"poll-once", dir_.string()}, out, err), 0) << err.str();
    ASSERT_TRUE(sim_.CancelGetirOrder(getir, 1600, "Adres bulunamadı"));
    ASSERT_TRUE(sim_.CancelTrendyolPackage(trendyol, 605));

    auto count = [](const std::string& text, const std::string& part) {
        std::size_t n = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    };
    for (const std::size_t expected : {1u, 0u}) {
        SCOPED_TRACE(expected);
        out.str("");
        EXPECT_EQ(RunDeskCommand({"poll-once", dir_.string()}, out, err), 0) << err.str();
        EXPECT_EQ(count(out.str(), "Getir Yemek siparişi " + getir), expected) << out.str();
        EXPECT_EQ(count(out.str(), "Trendyol Yemek siparişi " + trendyol), expected) << out.str();
        if (expected == 1) {
            EXPECT_THAT(out.str(), HasSubstr("platform iptal etti: Adres bulunamadı"));
            EXPECT_THAT(out.str(), HasSubstr("platform iptal etti: Sipariş gecikti, müşteri istemiyor"));
        }
    }
}

// The printing a desk without windows is handed: fake printers and a report component that
// answers for each ticket as the printer named would.
class FakeHeadlessPrinting final : public HeadlessPrinting, public IReportComponent {
public:
    FakeHeadlessPrinting(std::vector<std::string>& printed, std::string refusing,
                         std::map<int, PrintJobState> jobStates = {})
        : printed_(printed), refusing_(std::move(refusing)) {
        printers_.jobStates = std::move(jobStates);
    }
    IPrinters& Printers() override { return printers_; }
    IReportComponent& Reports() override { return *this; }
    ReportOutcome Run(const ReportRequest& r) override {
        printed_.push_back(r.printer + " " + r.title);
        if (r.printer == refusing_) return {false, 1, r.printer, "yazıcı işi reddetti"};
        return {true, 1, r.printer, {}};
    }

private:
    FakePrinters printers_{{"Mutfak", "Bar"}};
    std::vector<std::string>& printed_;
    std::string refusing_;
};

// PRINT = "1" prints a headless desk's new orders as the window program does: each kitchen
// ticket through the desk's printer, logged, with the journal's notes (on paper; a failure
// kept for the board and for staff).
TEST_F(PollOnce, PrintsNewOrdersKitchenTicketsWhenThePlatformPrints) {
    struct Case {
        const char* name;
        const char* printSetting;
        std::string refusing;
        bool prints, failed;
        const char* logged;
    } cases[] = {
        {"Prints", "1", "", true, false, "Mutfak fişi yazdırıldı: sipariş no "},
        {"PrinterRefuses", "1", "Mutfak", true, true, "Mutfak fişi yazdırılamadı: sipariş no "},
        {"PrintingOff", "0", "", false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ / OrderJournal::kFolderName);
        const SettingsStore settings(dir_);
        settings.Write(keys::kGetirPrint, c.printSetting);
        settings.Write("PRINTERS", "1", "Mutfak");
        settings.Write("PRINTERS", "2", "Mutfak");
        settings.Write("PRINTERS", "3", "Mutfak");
        const std::string orderId = sim_.GenerateOrder(sim::SimPlatform::GetirYemek);

        std::vector<std::string> printed;
        const MakeHeadlessPrinting printing = [&](const SettingsStore&, DeskLog&) {
            return std::make_unique<FakeHeadlessPrinting>(printed, c.refusing);
        };
        std::ostringstream out, err;
        ASSERT_EQ(RunPollCommand({"poll-once", dir_.string()}, out, err, printing), 0) << err.str();

        const OrderJournal journal(dir_);
        if (!c.prints) {
            EXPECT_TRUE(printed.empty()) << ::testing::PrintToString(printed);
            EXPECT_TRUE(journal.OwedPrints().empty());
            continue;
        }
        ASSERT_EQ(printed.size(), 1u) << out.str();
        EXPECT_THAT(printed[0], ::testing::StartsWith("Mutfak Sipariş "));
        EXPECT_THAT(out.str(), HasSubstr(c.logged));
        const auto owed = journal.OwedPrints();
        if (c.failed) {
            ASSERT_EQ(owed.size(), 1u);
            EXPECT_TRUE(owed[0].failed);
            EXPECT_EQ(owed[0].orderId, orderId);
            EXPECT_THAT(owed[0].error, HasSubstr("yazıcı işi reddetti"));
        } else {
            EXPECT_TRUE(owed.empty());
        }
    }
}

// Jobs an earlier run left with the print system are followed by a headless tick as by the
// window program's: one that came out clears its note, one held fails it for the board.
TEST_F(PollOnce, FollowsTheJobsAnEarlierRunSent) {
    struct Case {
        const char* name;
        PrintJobState state;
        const char* logged;
        const char* failure;  // nullptr: done, the note gone
    } cases[] = {
        {"CameOut", PrintJobState::Completed, "Mutfak fişi yazdırıldı: sipariş no GY-77", nullptr},
        {"Held", PrintJobState::Held, "Mutfak fişi yazdırılamadı: sipariş no GY-77",
         "Mutfak yazıcısında iş bekletiliyor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ / OrderJournal::kFolderName);
        {
            OrderJournal journal(dir_);
            TOrder order;
            order.PlatformType = kPlatformGetirYemek;
            order.Id = "GY-77";
            journal.NotePrintOwed(4242, order);
            journal.NotePrintSent(4242, {{"Mutfak", "Mutfak", "1,", false, 7}});
        }
        std::vector<std::string> printed;
        const MakeHeadlessPrinting printing = [&](const SettingsStore&, DeskLog&) {
            return std::make_unique<FakeHeadlessPrinting>(printed, "",
                                                          std::map<int, PrintJobState>{{7, c.state}});
        };
        std::ostringstream out, err;
        ASSERT_EQ(RunPollCommand({"poll-once", dir_.string()}, out, err, printing), 0) << err.str();

        EXPECT_TRUE(printed.empty()) << "printed again: " << ::testing::PrintToString(printed);
        EXPECT_THAT(out.str(), HasSubstr(c.logged));
        const auto owed = OrderJournal(dir_).OwedPrints();
        if (!c.failure) {
            EXPECT_TRUE(owed.empty());
            continue;
        }
        ASSERT_EQ(owed.size(), 1u);
        EXPECT_TRUE(owed[0].failed);
        EXPECT_THAT(owed[0].error, HasSubstr(c.failure));
    }
}

// Ctrl+C while a platform holds deskctl's request open (here the restaurant's opening): the
// exchange is aborted instead of waiting for the platform, and the program ends normally.
// The bounds are set far beyond the wait for the exit, so only the abort ends it in time.
TEST_F(PollOnce, RunStopsOnCtrlCWhileAPlatformHoldsItsRequest) {
    const SettingsStore settings(dir_);
    settings.Write(keys::kHttpTimeout, "500");
    settings.Write(keys::kHttpTotalTimeout, "3600");
    sim_.FailWhere({}, sim::SimFault::Hang(std::chrono::minutes(30)));

    const fs::path output = dir_ / "run.out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::string program = OD_DESKCTL, command = "run", folder = dir_.string();
    char* argv[] = {program.data(), command.data(), folder.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    auto waitFor = [](const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < limit) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    };
    const bool held = waitFor([&] {
        for (const auto& e : sim_.TakeEvents())
            if (e.about == sim::SimEvent::About::Fault) return true;
        return false;
    });
    ASSERT_EQ(::kill(pid, SIGINT), 0);
    int status = 0;
    const bool ended = waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(held) << "no request reached the platform";
    ASSERT_TRUE(ended) << "deskctl run went on after Ctrl+C";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream in(output);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_THAT(text, HasSubstr(SystemHttpTransport::kAborted));
}

}  // namespace
}  // namespace od
