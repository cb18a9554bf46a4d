#include "tools/PollCommand.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "app/dmdPrj.h"
#include "desk/Desk.h"
#include "integration/HttpTransport.h"

namespace od {
namespace {

std::atomic<bool> gStop{false};

extern "C" void OnStopSignal(int) {
    gStop = true;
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
    SystemHttpTransport transport(SystemHttpTransport::OptionsFromSettings(settings));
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
    if (!keepOpen) board.CloseOpenRestaurants();
    return 0;
}

}  // namespace od
