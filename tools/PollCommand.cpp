#include "tools/PollCommand.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <thread>

#include "app/dmdPrj.h"
#include "desk/Desk.h"
#include "integration/HttpTransport.h"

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

int Usage(std::ostream& err) {
    err << "usage: deskctl poll-once DIR\n       deskctl run DIR [--keep-open]\n";
    return 2;
}

}  // namespace

int RunPollCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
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
    // The desk's own tick and board on this thread; nothing is printed from here.
    Desk desk({settings, dm.connDB, clock, *os, *sound, log, clients}, SameThread{});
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
    out << "running on " << dir.string() << " (Ctrl+C stops)" << std::endl;
    while (!gStop) {
        const auto next = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!gStop && std::chrono::steady_clock::now() < next)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (gStop) break;
        tick();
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
