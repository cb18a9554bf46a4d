#pragma once
// The running POS program as the desk talks to it: found by its executable
// name, told about new orders and switches with window messages, started when
// it is not running.
#include <filesystem>
#include <string>

#include "os/Platform.h"
#include "settings/untGeneral.h"

namespace od {

inline constexpr const char* kPosExeName = "Servinek.exe";
inline constexpr std::uint32_t kMsgNewOrders = 10900;   // lParam 1
inline constexpr std::uint32_t kMsgSwitchToPos = 3268;  // lParam 0

class PosProgram {
public:
    PosProgram(IProcessApi& os, const SettingsStore& settings) : os_(os), settings_(settings) {}

    // The POS's first visible, enabled top-level window; 0 when it is not running or has none.
    WindowHandle FindWindow();
    // Message 10900 to the POS (wParam = our main window, lParam = 1), waiting until handled.
    // False when no suitable POS window exists.
    bool NotifyPosOfNewOrders(WindowHandle ourMainWindow);
    // The executable to start: beside this program, or the development folder with SETTINGS/TEST=1.
    std::filesystem::path ExecutablePath() const;
    // The user switches to the POS: YENISIPARIS is emptied, the POS brought forward maximised
    // and sent 3268, or started when no window was found. Returns false only when it had to
    // be started and could not be.
    bool SwitchToPos(WindowHandle ourMainWindow);
    // Hands a stored order to the POS: its row id goes to SIPARISID, then the POS comes
    // forward or is started.
    bool HandOver(const std::string& siparisId);

private:
    IProcessApi& os_;
    const SettingsStore& settings_;
};

}  // namespace od
