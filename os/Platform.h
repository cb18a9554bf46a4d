#pragma once
// The operating system as the desk sees it: processes and their windows, the
// shell, sound, printers, the single-instance marker and the program folder.
// Shaped after the Win32 calls the POS integration needs, so the Windows
// implementation is a thin mapping and the POSIX one an emulation.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace od {

using ProcessId = std::uint32_t;      // 0 = none
using WindowHandle = std::uintptr_t;  // 0 = none

struct ProcessEntry {
    ProcessId pid = 0;
    std::string exeName;   // file name as the process table records it ("Servinek.exe")
    std::string fullPath;  // full path of the main module; empty when it cannot be read
};

// Processes, top-level windows and window messages.
class IProcessApi {
public:
    virtual ~IProcessApi() = default;
    // All processes of the system, in snapshot order.
    virtual std::vector<ProcessEntry> Snapshot() = 0;
    // Top-level windows of the desktop in the system's order.
    virtual std::vector<WindowHandle> TopLevelWindows() = 0;
    virtual ProcessId WindowProcess(WindowHandle w) = 0;
    virtual bool IsWindowVisible(WindowHandle w) = 0;
    // X11 knows no disabled top-level windows: there every existing window is enabled.
    virtual bool IsWindowEnabled(WindowHandle w) = 0;
    // Brings the window to the front, maximised.
    virtual void ShowMaximizedAndActivate(WindowHandle w) = 0;
    // Sends a message and waits until the receiver has handled it. On X11 see kX11WindowMessageAtom.
    virtual std::intptr_t SendMessageBlocking(WindowHandle w, std::uint32_t msg, std::uintptr_t wParam,
                                              std::intptr_t lParam) = 0;
    // Starts a program with the shell verb "open", no parameters, normal window.
    virtual bool ShellOpen(const std::filesystem::path& exe) = 0;
};

// Plays a wave file and returns when it has finished (or failed).
class ISound {
public:
    virtual ~ISound() = default;
    virtual bool PlayWavSync(const std::filesystem::path& file) = 0;
};

// A print job as the print system took it, or why it did not.
struct PrintJobResult {
    bool ok = false;
    int jobId = 0;
    std::string error;
};

// Where a job is, as the print system tells it.
enum class PrintJobState { Pending, Held, Processing, Stopped, Canceled, Aborted, Completed, Unknown };
enum class PrinterQueueState { Idle, Processing, Stopped, Unknown };

// A queue as the print system sees it: stopped (paused by hand, or by the system itself on
// paper out, cover open, no connection), taking jobs or not, and its reasons ("media-empty-error").
struct PrinterStatus {
    bool installed = false;
    PrinterQueueState state = PrinterQueueState::Unknown;
    bool accepting = true;
    std::vector<std::string> reasons;
};

struct PrintJobStatus {
    PrintJobState state = PrintJobState::Unknown;
    PrinterStatus printer;  // the job's queue
};

class IPrinters {
public:
    virtual ~IPrinters() = default;
    // Names of the installed printers, as the print system lists them.
    virtual std::vector<std::string> InstalledPrinters() = 0;
    // The system's default printer; empty when there is none.
    virtual std::string DefaultPrinter() = 0;
    // Sends a PDF file to a printer as one job of `copies` copies.
    virtual PrintJobResult PrintFile(const std::string& printer, const std::filesystem::path& pdf,
                                     const std::string& title, int copies) = 0;
    // The queue's state now; a name the system does not have is not installed.
    virtual PrinterStatus QueryPrinter(const std::string& printer) = 0;
    // A job PrintFile sent to `printer`, with its queue's state; Unknown when the system
    // cannot say.
    virtual PrintJobStatus QueryJob(const std::string& printer, int jobId) = 0;
};

// A named, system-wide marker held until the holder goes away.
class IInstanceLock {
public:
    virtual ~IInstanceLock() = default;
};

class ISingleInstance {
public:
    virtual ~ISingleInstance() = default;
    // Takes the marker. Returns null with alreadyRunning=true when another process holds it;
    // throws std::system_error when the marker cannot be created at all.
    virtual std::unique_ptr<IInstanceLock> Acquire(const std::string& name, bool& alreadyRunning) = 0;
};

// Folder of the running executable (the program folder).
class IProgramFolder {
public:
    virtual ~IProgramFolder() = default;
    virtual std::filesystem::path Folder() const = 0;
};

class FixedProgramFolder final : public IProgramFolder {
public:
    explicit FixedProgramFolder(std::filesystem::path dir) : dir_(std::move(dir)) {}
    std::filesystem::path Folder() const override { return dir_; }

private:
    std::filesystem::path dir_;
};

// X11 has no synchronous window message. There SendMessageBlocking sends the receiving
// window's owner a ClientMessage of this atom, format 32: l[0] = msg, l[1] = wParam (low 32
// bits), l[2] = lParam (low 32 bits), l[3] = wParam (high 32 bits). The event has reached the
// X server when the call returns, which then answers 0.
inline constexpr const char* kX11WindowMessageAtom = "OD_WINDOW_MESSAGE";

// Environment variable that points the program folder elsewhere (tests, demo).
inline constexpr const char* kProgramFolderEnv = "ORDERDESK_HOME";

// Real implementations for the running OS (chosen at build time).
std::unique_ptr<IProcessApi> MakeSystemProcessApi();
std::unique_ptr<ISound> MakeSystemSound();
std::unique_ptr<IPrinters> MakeSystemPrinters();
std::unique_ptr<ISingleInstance> MakeSystemSingleInstance();
// Folder of the executable, or $ORDERDESK_HOME when set.
std::unique_ptr<IProgramFolder> MakeSystemProgramFolder();

}  // namespace od
