#include "tools/PollCommand.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "app/dmdPrj.h"
#include "desk/Desk.h"
#include "desk/PollSchedule.h"
#include "desk/RestaurantPause.h"
#include "integration/HttpTransport.h"
#include "integration/OrderPersistence.h"
#include "ui/Dialogs.h"

namespace od {
namespace {

std::atomic<bool> gStop{false};
// Ends the exchange under way when the signal comes: a platform that holds a request open
// must not keep deskctl from stopping.
std::atomic<bool> gAbort{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// The restaurants are closed on the way out within this, whatever the platforms do.
constexpr std::chrono::seconds kClosingBound{1};

extern "C" void OnStopSignal(int) {
    gStop = true;
    gAbort = true;
}

// The desk without windows has nobody to answer a box: what it would show is logged, and a
// question is answered no.
class LoggedDialogs final : public IDialogs {
public:
    explicit LoggedDialogs(DeskLog& log) : log_(log) {}
    void Information(const std::string& text) override { log_.Log(text); }
    void Error(const std::string& text) override { log_.Log(text); }
    bool Confirm(const std::string& text) override {
        log_.Log(text + " (ekran yok: hayır)");
        return false;
    }
    bool AskYesNo(const std::string& text) override { return Confirm(text); }
    std::optional<std::string> InputText(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> InputPassword(const std::string&, const std::string&) override {
        return std::nullopt;
    }

private:
    DeskLog& log_;
};

bool AnyPlatformPrints(const SettingsStore& settings) {
    for (const int platformType : {kPlatformGetirYemek, kPlatformYemekSepeti, kPlatformTrendyolYemek})
        if (AutoPrintWanted(settings, platformType)) return true;
    return false;
}

int Usage(std::ostream& err) {
    err << "usage: deskctl poll-once DIR\n       deskctl run DIR [--keep-open]\n";
    return 2;
}

}  // namespace

int RunPollCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const MakeHeadlessPrinting& printing) {
    const bool loop = args.at(0) == "run";
    bool keepOpen = false;
    if (args.size() == 3 && loop && args[2] == "--keep-open")
        keepOpen = true;
    else if (args.size() != 2)
        return Usage(err);

    const std::filesystem::path dir = std::filesystem::absolute(args[1]);
    if (!std::filesystem::is_directory(dir)) throw std::runtime_error("program folder not found: " + args[1]);

    SettingsStore settings(dir);
    SystemClock clock;
    TdmdPrj dm;
    dm.Connect(settings);

    DeskLog log(dir, clock);
    log.AddListener([&](const std::string& line) { out << line << std::endl; });
    gStop = false;
    gAbort = false;
    HttpTransportOptions options = SystemHttpTransport::OptionsFromSettings(settings);
    options.abort = std::shared_ptr<std::atomic<bool>>(&gAbort, [](std::atomic<bool>*) {});
    SystemHttpTransport transport(options);
    PlatformClientFactory clients(TClientContext{settings, &dm.connDB, clock, transport, dir});
    auto os = MakeSystemProcessApi();
    auto sound = MakeSystemSound();
    // The desk's own tick and board on this thread; tickets print through the window
    // program's printer when this build can print.
    LoggedDialogs dialogs(log);
    std::unique_ptr<HeadlessPrinting> printer = printing ? printing(settings, log) : nullptr;
    if (!printer && AnyPlatformPrints(settings))
        log.Log("Otomatik yazdırma açık, ancak bu deskctl fiş yazdıramıyor: fişler yazdırılmayacak");
    Desk desk({settings, dm.connDB, clock, *os, *sound, log, clients, &dialogs}, SameThread{},
              printer ? DeskPrinting{&printer->Printers(), &printer->Reports()} : DeskPrinting{});
    OrderBoard& board = desk.Board();

    auto tick = [&]() -> bool {
        try {
            desk.Tick();
            return true;
        } catch (const std::exception& e) {
            err << "deskctl: " << e.what() << std::endl;
            return false;
        }
    };

    if (!loop) {
        board.RefreshList();
        const bool ok = tick();
        out << board.Rows().RowCount() << " order(s) listed" << std::endl;
        return ok ? 0 : 1;
    }

    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    desk.Start();
    // Pauses made before this run or by deskctl pause during it end here; the board's
    // restaurants follow them, so the closing below closes a reopened one too.
    RestaurantPauseKeeper pauses(dir, clock, log, [&](StorePlatform p, bool open) {
        const std::string answer = ChangeRestaurantStatus(clients, settings, p, open);
        if (answer == "OK") board.RestaurantChanged(p, open);
        return answer;
    });
    auto checkPauses = [&](bool start) {
        try {
            start ? pauses.Start() : pauses.Check();
        } catch (const std::exception& e) {
            err << "deskctl: " << e.what() << std::endl;
        }
    };
    checkPauses(true);
    out << "running on " << dir.string() << " (Ctrl+C stops)" << std::endl;
    // As the board window polls: the first tick at once, then one every ten seconds from the
    // previous one's start (at once after one that ran longer).
    PollSchedule schedule;
    while (!gStop) {
        while (!gStop && !schedule.Due(0, clock.Now()))
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (gStop) break;
        schedule.Started(0, clock.Now());
        tick();
        checkPauses(false);
        schedule.Finished(0);
    }
    if (!keepOpen) {
        // The stop aborted what was running; the closing requests go out afresh, briefly. A
        // second signal ends them too.
        gAbort = false;
        clients.SetPollDeadline(std::chrono::steady_clock::now() + kClosingBound);
        board.CloseOpenRestaurants();
    }
    return 0;
}

}  // namespace od
