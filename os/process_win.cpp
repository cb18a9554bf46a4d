// Processes from a Toolhelp snapshot, windows and messages through User32, programs started
// through the shell.
#include <windows.h>

#include <shellapi.h>
#include <tlhelp32.h>

#include <memory>

#include "os/Platform.h"
#include "os/WinText.h"

namespace od {
namespace {

// INVALID_HANDLE_VALUE is not null, so unique_ptr would hand it to this deleter; the check keeps
// that failure value of CreateToolhelp32Snapshot away from CloseHandle.
struct HandleCloser {
    void operator()(HANDLE h) const {
        if (h && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// WindowHandle carries the HWND's value as an integer, with 0 meaning no window in every method
// below that takes one.
HWND Hwnd(WindowHandle w) {
    return reinterpret_cast<HWND>(w);
}

// The main module's path; empty for processes the desk may not look into (system, other users).
std::string ImagePath(DWORD pid) {
    Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return {};
    wchar_t path[MAX_PATH * 2];
    // size is in characters and is updated to the length written without the terminator, which is
    // why the narrowed text takes exactly size characters.
    DWORD size = sizeof path / sizeof path[0];
    if (!::QueryFullProcessImageNameW(process.get(), 0, path, &size)) return {};
    return Narrow(std::wstring_view(path, size));
}

// EnumWindows passes back the LPARAM it was given, here the address of TopLevelWindows' vector;
// returning TRUE lets the enumeration go on through every window.
BOOL CALLBACK CollectWindow(HWND w, LPARAM out) {
    reinterpret_cast<std::vector<WindowHandle>*>(out)->push_back(reinterpret_cast<WindowHandle>(w));
    return TRUE;
}

class WinProcessApi final : public IProcessApi {
public:
    std::vector<ProcessEntry> Snapshot() override {
        std::vector<ProcessEntry> out;
        Handle snap(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
        if (snap.get() == INVALID_HANDLE_VALUE) return out;
        PROCESSENTRY32W e{};
        // dwSize must be set before Process32FirstW; entries of processes the desk cannot open
        // still appear, only with an empty path.
        e.dwSize = sizeof e;
        for (BOOL ok = ::Process32FirstW(snap.get(), &e); ok; ok = ::Process32NextW(snap.get(), &e))
            out.push_back({e.th32ProcessID, Narrow(e.szExeFile), ImagePath(e.th32ProcessID)});
        return out;
    }

    // EnumWindows lists the top-level windows front first.
    std::vector<WindowHandle> TopLevelWindows() override {
        std::vector<WindowHandle> out;
        ::EnumWindows(&CollectWindow, reinterpret_cast<LPARAM>(&out));
        return out;
    }

    ProcessId WindowProcess(WindowHandle w) override {
        DWORD pid = 0;
        // A failed lookup leaves pid at 0, the same answer as a null handle: no process.
        if (w == 0 || !::GetWindowThreadProcessId(Hwnd(w), &pid)) return 0;
        return pid;
    }

    bool IsWindowVisible(WindowHandle w) override { return w != 0 && ::IsWindowVisible(Hwnd(w)); }
    bool IsWindowEnabled(WindowHandle w) override { return w != 0 && ::IsWindowEnabled(Hwnd(w)); }

    void ShowMaximizedAndActivate(WindowHandle w) override {
        if (w == 0) return;
        ::ShowWindow(Hwnd(w), SW_SHOWMAXIMIZED);
        ::SetForegroundWindow(Hwnd(w));
    }

    std::intptr_t SendMessageBlocking(WindowHandle w, std::uint32_t msg, std::uintptr_t wParam,
                                      std::intptr_t lParam) override {
        if (w == 0) return 0;
        // SendMessageW waits until the window's thread has handled the message and passes its
        // result back.
        return ::SendMessageW(Hwnd(w), msg, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
    }

    bool ShellOpen(const std::filesystem::path& exe) override {
        std::error_code ec;
        const auto path = std::filesystem::absolute(exe, ec);
        // No executable check is made here; the shell's "open" verb decides how the file is
        // started, with the file's own folder as working directory.
        if (ec || !std::filesystem::is_regular_file(path, ec)) return false;
        const auto dir = path.parent_path();
        // Values above 32 mean the program was started.
        const auto rc = reinterpret_cast<INT_PTR>(
            ::ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, dir.c_str(), SW_SHOWNORMAL));
        return rc > 32;
    }
};

}  // namespace

std::unique_ptr<IProcessApi> MakeSystemProcessApi() {
    return std::make_unique<WinProcessApi>();
}

}  // namespace od
