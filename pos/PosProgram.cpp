/*
 * Drives the POS process through IProcessApi. FindWindow finds the process by executable name and
 * then its window. The other methods build on it: they send a blocking window message, bring the
 * window forward, or start the executable when no window is found. Settings values are written
 * before the POS is reached.
 */
#include "pos/PosProgram.h"

namespace od {

WindowHandle PosProgram::FindWindow() {
    const ProcessId pid = FindProcessByExeName(os_, kPosExeName);
    // A pid of 0 means the POS is not running, so the window lookup is skipped.
    if (pid == 0) return 0;
    return FindProcessWindow(os_, pid);
}

bool PosProgram::NotifyPosOfNewOrders(WindowHandle ourMainWindow) {
    const WindowHandle w = FindWindow();
    if (w == 0) return false;
    os_.SendMessageBlocking(w, kMsgNewOrders, ourMainWindow, 1);
    return true;
}

std::filesystem::path PosProgram::ExecutablePath() const {
    if (settings_.IsDevelopmentMode()) return settings_.DevFolder() / kPosExeName;
    return settings_.ProgramFolder() / kPosExeName;
}

bool PosProgram::SwitchToPos(WindowHandle ourMainWindow) {
    // Emptied before the window lookup, so it is cleared whether the POS is brought forward or
    // started.
    settings_.Write(keys::kYeniSiparis.section, keys::kYeniSiparis.key, "");
    const WindowHandle w = FindWindow();
    if (w != 0) {
        os_.ShowMaximizedAndActivate(w);
        os_.SendMessageBlocking(w, kMsgSwitchToPos, ourMainWindow, 0);
        return true;
    }
    return os_.ShellOpen(ExecutablePath());
}

}  // namespace od

namespace od {

bool PosProgram::HandOver(const std::string& siparisId) {
    // Stored before the POS is activated or started, so the id is in place either way.
    settings_.Write(keys::kSiparisId.section, keys::kSiparisId.key, siparisId);
    const WindowHandle w = FindWindow();
    if (w != 0) {
        os_.ShowMaximizedAndActivate(w);
        return true;
    }
    return os_.ShellOpen(ExecutablePath());
}

}  // namespace od
