#include "tools/PauseCommand.h"

#include <charconv>
#include <filesystem>

#include "desk/DeskLog.h"
#include "desk/PlatformClients.h"
#include "desk/RestaurantPause.h"
#include "integration/HttpTransport.h"
#include "os/Clock.h"
#include "settings/untGeneral.h"

namespace od {

namespace {

// A day: longer than any evening's rush; a longer closing is one without end.
constexpr int kMaxPauseMinutes = 24 * 60;

int Usage(std::ostream& err) {
    err << "usage: deskctl pause DIR getir|yemeksepeti|trendyol MINUTES\n"
           "       deskctl open DIR getir|yemeksepeti|trendyol\n";
    return 2;
}

}  // namespace

int RunPauseCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const bool pause = args.at(0) == "pause";
    if (args.size() != (pause ? 4u : 3u)) return Usage(err);
    const std::optional<StorePlatform> platform = StorePlatformFromName(args[2]);
    if (!platform) return Usage(err);
    int minutes = 0;
    if (pause) {
        const std::string& text = args[3];
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), minutes);
        if (ec != std::errc{} || end != text.data() + text.size() || minutes < 0 ||
            minutes > kMaxPauseMinutes) {
            err << "deskctl pause: MINUTES must be a whole number from 0 (without end) to "
                << kMaxPauseMinutes << "\n";
            return 2;
        }
    }
    const std::filesystem::path dir = std::filesystem::absolute(args[1]);
    if (!std::filesystem::is_directory(dir)) throw std::runtime_error("program folder not found: " + args[1]);

    SettingsStore settings(dir);
    if (!RestaurantConfigured(settings, *platform)) {
        err << "deskctl " << args[0] << ": " << StorePlatformTitle(*platform) << " is not configured in "
            << args[1] << "\n";
        return 1;
    }
    SystemClock clock;
    DeskLog log(dir, clock);
    log.AddListener([&](const std::string& line) { out << line << std::endl; });
    SystemHttpTransport transport(SystemHttpTransport::OptionsFromSettings(settings));
    PlatformClientFactory clients(TClientContext{settings, nullptr, clock, transport, dir});
    RestaurantPauseKeeper keeper(dir, clock, log, [&](StorePlatform p, bool open) {
        return ChangeRestaurantStatus(clients, settings, p, open);
    });
    const std::string answer =
        pause ? keeper.Pause(*platform, std::chrono::minutes{minutes}) : keeper.OpenNow(*platform);
    if (answer == "OK") return 0;
    err << "deskctl " << args[0] << ": " << answer << "\n";
    return 1;
}

}  // namespace od
