// The Win32 platform layer on a real (wine) system: the instance marker, the process table,
// the desk's own window seen, activated and sent the POS's blocking messages, the shell,
// durable files, file locks, the program folder and the time zone.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <random>

#include "os/DurableFile.h"
#include "os/FileLock.h"
#include "os/LocalTime.h"
#include "os/Platform.h"
#include "os/WinText.h"
#include "settings/DateTime.h"

namespace od {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class TempDir {
public:
    TempDir() {
        std::random_device random;
        path_ = fs::temp_directory_path() / ("od-win-" + std::to_string(random()));
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---- single instance ----

TEST(WinSingleInstance, TheNamedMutexIsHeldUntilReleased) {
    const std::string name =
        "B36B0C7A-FF8D-46CB-93D6-B2623AB54BFB-test-" + std::to_string(::GetCurrentProcessId());
    auto instances = MakeSystemSingleInstance();
    bool running = true;
    auto first = instances->Acquire(name, running);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(running);
    // Another open of the same name, as a second copy of the desk would make it.
    auto second = instances->Acquire(name, running);
    EXPECT_EQ(second, nullptr);
    EXPECT_TRUE(running);
    first.reset();
    auto third = instances->Acquire(name, running);
    EXPECT_NE(third, nullptr);
    EXPECT_FALSE(running);
}

TEST(WinSingleInstance, AnUnusableNameThrows) {
    // Backslashes name a kernel namespace; an unknown one cannot hold a mutex.
    bool running = false;
    EXPECT_THROW(MakeSystemSingleInstance()->Acquire("NoSuchNamespace\\x", running), std::system_error);
}

// ---- processes ----

TEST(WinProcesses, TheSnapshotListsThisProgramWithItsModulePath) {
    const auto entries = MakeSystemProcessApi()->Snapshot();
    wchar_t self[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const fs::path selfPath(std::wstring(self, n));
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [](const ProcessEntry& e) { return e.pid == ::GetCurrentProcessId(); });
    ASSERT_NE(it, entries.end());
    EXPECT_EQ(it->exeName, selfPath.filename().string());
    EXPECT_TRUE(fs::equivalent(fs::path(Widen(it->fullPath)), selfPath)) << it->fullPath;
}

// ---- windows and messages ----

constexpr UINT kPosMessages[] = {3268, 10900};

// A top-level window of this process that answers the POS's messages with msg + wParam + lParam,
// so the caller can tell the receiver ran before the call returned.
class OwnWindow {
public:
    OwnWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"OrderDeskWineTest";
        ::RegisterClassW(&wc);
        hwnd_ = ::CreateWindowExW(0, wc.lpszClassName, L"Sipariş masası", WS_OVERLAPPEDWINDOW, 10, 10, 300,
                                  200, nullptr, nullptr, wc.hInstance, nullptr);
    }
    ~OwnWindow() { ::DestroyWindow(hwnd_); }
    WindowHandle Handle() const { return reinterpret_cast<WindowHandle>(hwnd_); }
    HWND Hwnd() const { return hwnd_; }
    static inline std::vector<UINT> received;

private:
    static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
        for (UINT pos : kPosMessages)
            if (msg == pos) {
                received.push_back(msg);
                return static_cast<LRESULT>(msg + wp + static_cast<WPARAM>(lp));
            }
        return ::DefWindowProcW(w, msg, wp, lp);
    }
    HWND hwnd_ = nullptr;
};

TEST(WinWindows, TheDesksWindowIsListedShownAndAnswersBlockingMessages) {
    OwnWindow window;
    ASSERT_NE(window.Handle(), 0u);
    auto api = MakeSystemProcessApi();

    const auto listed = api->TopLevelWindows();
    EXPECT_NE(std::find(listed.begin(), listed.end(), window.Handle()), listed.end());
    EXPECT_EQ(api->WindowProcess(window.Handle()), ::GetCurrentProcessId());
    EXPECT_FALSE(api->IsWindowVisible(window.Handle()));
    EXPECT_TRUE(api->IsWindowEnabled(window.Handle()));

    api->ShowMaximizedAndActivate(window.Handle());
    EXPECT_TRUE(api->IsWindowVisible(window.Handle()));
    EXPECT_TRUE(::IsZoomed(window.Hwnd()));

    ::EnableWindow(window.Hwnd(), FALSE);
    EXPECT_FALSE(api->IsWindowEnabled(window.Handle()));

    OwnWindow::received.clear();
    for (UINT msg : kPosMessages) {
        SCOPED_TRACE(msg);
        EXPECT_EQ(api->SendMessageBlocking(window.Handle(), msg, 7, 100),
                  static_cast<std::intptr_t>(msg + 107));
    }
    EXPECT_EQ(OwnWindow::received, (std::vector<UINT>{3268, 10900}));

    EXPECT_EQ(api->WindowProcess(0), 0u);
    EXPECT_EQ(api->SendMessageBlocking(0, 3268, 0, 0), 0);
}

// ---- the shell ----

TEST(WinShell, OpenStartsAProgramAndRefusesAMissingOne) {
    auto api = MakeSystemProcessApi();
    wchar_t system[MAX_PATH];
    const UINT n = ::GetSystemDirectoryW(system, MAX_PATH);
    // A program of the system that ends by itself.
    EXPECT_TRUE(api->ShellOpen(fs::path(std::wstring(system, n)) / L"hostname.exe"));
    TempDir dir;
    EXPECT_FALSE(api->ShellOpen(dir.Path() / "Servinek.exe"));
}

// ---- durable files and locks ----

TEST(WinFiles, DurableWritesReplaceAndRemoveWithoutTemporaries) {
    TempDir dir;
    const fs::path file = dir.Path() / "Sipariş.json";
    WriteFileDurably(file, "ilk");
    WriteFileDurably(file, std::string("ikinci\r\n\0son", 13));
    EXPECT_EQ(ReadBytes(file), std::string("ikinci\r\n\0son", 13));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
    RemoveFileDurably(file);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_NO_THROW(RemoveFileDurably(file));
    EXPECT_THROW(WriteFileDurably(dir.Path() / "yok" / "x.json", "x"), std::runtime_error);

    ApplyDurably({{dir.Path() / "a.order", std::string("bir")}, {dir.Path() / "b.order", std::string("iki")}});
    ApplyDurably({{dir.Path() / "a.order", std::nullopt}, {dir.Path() / "b.order", std::string("üç")}});
    EXPECT_FALSE(fs::exists(dir.Path() / "a.order"));
    EXPECT_EQ(ReadBytes(dir.Path() / "b.order"), "üç");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(WinFiles, TheLockExcludesASecondHolderUntilReleased) {
    TempDir dir;
    const fs::path lockFile = dir.Path() / "Servinek.ini.lock";
    auto first = LockFileExclusive(lockFile, 0ms);
    ASSERT_NE(first, nullptr);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(LockFileExclusive(lockFile, 100ms), nullptr);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 100ms);

    // Released while the second waits: it gets the lock within its wait.
    auto waiting = std::async(std::launch::async, [&] { return LockFileExclusive(lockFile, 5s); });
    std::this_thread::sleep_for(50ms);
    first.reset();
    EXPECT_NE(waiting.get(), nullptr);
    EXPECT_TRUE(fs::exists(lockFile));
}

// ---- program folder ----

TEST(WinFolder, TheExecutablesFolderUnlessTheEnvironmentSaysOtherwise) {
    wchar_t self[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    ::SetEnvironmentVariableW(L"ORDERDESK_HOME", nullptr);
    EXPECT_EQ(MakeSystemProgramFolder()->Folder(), fs::path(std::wstring(self, n)).parent_path());
    ::SetEnvironmentVariableW(L"ORDERDESK_HOME", L"C:\\Kelmora\\Şube 1");
    EXPECT_EQ(MakeSystemProgramFolder()->Folder(), fs::path(L"C:\\Kelmora\\Şube 1"));
    ::SetEnvironmentVariableW(L"ORDERDESK_HOME", nullptr);
}

// ---- time zone ----

// ctest runs this program with TZ=Europe/Berlin, from which wine makes the system's zone. The
// variable is in the program's environment too, as some tools leave it on Windows: the offset
// is still the system's (the C runtime would read "Europe/Berlin" as UTC with summer time).
TEST(WinLocalTime, TheOffsetIsTheSystemsAtEachMoment) {
    char zone[64] = {};
    ::GetEnvironmentVariableA("TZ", zone, sizeof zone);
    ASSERT_STREQ(zone, "Europe/Berlin") << "run through ctest, which sets the zone";
    // Winter and summer: a zone with daylight saving differs between them.
    struct Case {
        std::time_t t;
        long offset;  // in Berlin
    } cases[] = {{1736121600, 3600}, {1751760000, 7200}};
    for (const auto& [t, offset] : cases) {
        SCOPED_TRACE(t);
        EXPECT_EQ(LocalUtcOffsetSeconds(t), offset);
    }
}

// ---- sound and printers: what this machine has ----

TEST(WinSound, AFileThatIsNoWaveIsNotPlayed) {
    TempDir dir;
    std::ofstream(dir.Path() / "Uyari.wav", std::ios::binary) << "RIFF kısa";
    EXPECT_FALSE(MakeSystemSound()->PlayWavSync(dir.Path() / "Uyari.wav"));
    EXPECT_FALSE(MakeSystemSound()->PlayWavSync(dir.Path() / "yok.wav"));
}

TEST(WinPrinters, TheSpoolersListHasNoEmptyNames) {
    const auto printers = MakeSystemPrinters()->InstalledPrinters();
    if (printers.empty())
        GTEST_SKIP() << "no printer is installed in this wine prefix; only the empty list was seen";
    for (const auto& name : printers) EXPECT_FALSE(name.empty());
}

}  // namespace
}  // namespace od
