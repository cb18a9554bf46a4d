// Processes from /proc, windows through X11, programs started with fork/exec.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "os/Platform.h"

namespace od {
namespace {

// ---- processes ----

// argv[0] may be a Windows path when the program runs under Wine ("C:\POS\Servinek.exe").
std::string BaseName(std::string_view path) {
    const auto cut = path.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

bool ReadUpTo(const std::filesystem::path& file, char end, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::getline(in, out, end);
    return !in.bad();
}

std::vector<ProcessId> ProcessIds() {
    std::vector<ProcessId> pids;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        ProcessId pid = 0;
        const auto [last, err] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (err == std::errc{} && last == name.data() + name.size() && pid != 0) pids.push_back(pid);
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

// nullopt when the process ended before it could be read.
std::optional<ProcessEntry> ReadProcess(ProcessId pid) {
    const std::filesystem::path dir = "/proc/" + std::to_string(pid);
    ProcessEntry e;
    e.pid = pid;
    std::string argv0;
    if (!ReadUpTo(dir / "cmdline", '\0', argv0)) return std::nullopt;
    e.exeName = BaseName(argv0);
    if (e.exeName.empty()) {
        // Kernel threads and zombies have no command line; comm still names them.
        std::string comm;
        if (!ReadUpTo(dir / "comm", '\n', comm)) return std::nullopt;
        e.exeName = comm;
    }
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink(dir / "exe", ec);
    if (!ec) e.fullPath = exe.string();
    return e;
}

// ---- X11 windows ----

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
struct XFreer {
    void operator()(unsigned char* p) const { XFree(p); }
};

// Xlib's default error handler ends the process; a window that closes between two calls is
// normal here, so errors on the desk's own connection are caught and turned into "none".
// The handler is process-wide, hence the global lock; errors of other connections go on to
// whatever handler was installed before.
std::mutex g_trapMutex;
Display* g_trapDisplay = nullptr;
int g_trapError = 0;
XErrorHandler g_previousHandler = nullptr;

int TrapXError(Display* d, XErrorEvent* e) {
    if (d == g_trapDisplay) {
        g_trapError = e->error_code;
        return 0;
    }
    return g_previousHandler ? g_previousHandler(d, e) : 0;
}

class XErrorTrap {
public:
    explicit XErrorTrap(Display* d) : lock_(g_trapMutex), d_(d) {
        g_trapDisplay = d;
        g_trapError = 0;
        g_previousHandler = XSetErrorHandler(&TrapXError);
    }
    ~XErrorTrap() {
        XSync(d_, False);
        XSetErrorHandler(g_previousHandler);
        g_trapDisplay = nullptr;
    }
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Waits for the server's answer to everything sent so far.
    bool Failed() {
        XSync(d_, False);
        return g_trapError != 0;
    }

private:
    std::lock_guard<std::mutex> lock_;
    Display* d_;
};

// 32-bit items of a window property; empty when it is missing or of another type.
std::vector<unsigned long> Property32(Display* d, Window w, const char* name, Atom type) {
    const Atom prop = XInternAtom(d, name, True);
    if (prop == None) return {};
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* raw = nullptr;
    if (XGetWindowProperty(d, w, prop, 0, 65536, False, type, &actualType, &format, &count, &after, &raw) !=
        Success)
        return {};
    std::unique_ptr<unsigned char, XFreer> data(raw);
    if (!data || actualType != type || format != 32) return {};
    // Xlib hands format-32 items over as longs, whatever the size of long.
    const auto* items = reinterpret_cast<const unsigned long*>(data.get());
    return {items, items + count};
}

// Mirrors the sending side documented with kX11WindowMessageAtom.
XEvent ClientMessage32(Window w, Atom type, std::initializer_list<long> data) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = type;
    ev.xclient.format = 32;
    std::copy(data.begin(), data.end(), ev.xclient.data.l);
    return ev;
}

long Low32(std::uint64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// ---- starting programs ----

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Runs in the forked children: only async-signal-safe calls from here on.
[[noreturn]] void ExecDetached(const char* exe, const char* dir, int devNull, int errPipe) {
    ::setsid();
    // The grandchild is adopted by init, so the desk never has to reap it.
    const pid_t grandchild = ::fork();
    if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);

    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &dfl, nullptr);
    ::sigaction(SIGCHLD, &dfl, nullptr);
    ::dup2(devNull, STDIN_FILENO);
    int err = 0;
    if (::chdir(dir) != 0) {
        err = errno;
    } else {
        char* const argv[] = {const_cast<char*>(exe), nullptr};
        ::execv(exe, argv);
        err = errno;
    }
    // Reached only on failure; the pipe's close-on-exec tells the parent about success.
    [[maybe_unused]] auto n = ::write(errPipe, &err, sizeof err);
    ::_exit(127);
}

class PosixProcessApi final : public IProcessApi {
public:
    std::vector<ProcessEntry> Snapshot() override {
        std::vector<ProcessEntry> out;
        for (ProcessId pid : ProcessIds())
            if (auto e = ReadProcess(pid)) out.push_back(std::move(*e));
        return out;
    }

    std::vector<WindowHandle> TopLevelWindows() override {
        std::lock_guard lock(mutex_);
        Display* d = Connection();
        if (!d) return {};
        XErrorTrap trap(d);
        const Window root = DefaultRootWindow(d);
        // The window manager's lists leave out its own frames and helper windows. Stacking
        // order and the server's child list name the bottom window first, the client list the
        // oldest; callers expect the front window first, as on Windows.
        bool bottomFirst = true;
        std::vector<unsigned long> ids = Property32(d, root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
        if (ids.empty()) {
            ids = Property32(d, root, "_NET_CLIENT_LIST", XA_WINDOW);
            bottomFirst = ids.empty();
        }
        if (ids.empty()) {
            Window rootReturn = 0, parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(d, root, &rootReturn, &parent, &children, &count) && children) {
                ids.assign(children, children + count);
                XFree(children);
            }
        }
        if (bottomFirst) std::reverse(ids.begin(), ids.end());
        return {ids.begin(), ids.end()};
    }

    ProcessId WindowProcess(WindowHandle w) override {
        std::lock_guard lock(mutex_);
        Display* d = Connection();
        if (!d || w == 0) return 0;
        XErrorTrap trap(d);
        const auto pid = Property32(d, static_cast<Window>(w), "_NET_WM_PID", XA_CARDINAL);
        if (trap.Failed() || pid.empty()) return 0;
        return static_cast<ProcessId>(pid.front());
    }

    bool IsWindowVisible(WindowHandle w) override {
        XWindowAttributes attrs{};
        return Attributes(w, attrs) && attrs.map_state == IsViewable;
    }

    // X11 has no disabled top-level windows (a modal dialog does not disable its owner), so
    // every existing window counts as enabled.
    bool IsWindowEnabled(WindowHandle w) override {
        XWindowAttributes attrs{};
        return Attributes(w, attrs);
    }

    void ShowMaximizedAndActivate(WindowHandle w) override {
        std::lock_guard lock(mutex_);
        Display* d = Connection();
        if (!d || w == 0) return;
        XErrorTrap trap(d);
        const Window win = static_cast<Window>(w);
        const Window root = DefaultRootWindow(d);
        XMapRaised(d, win);
        if (!Property32(d, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty()) {
            // A window manager owns placement and focus; ask it the EWMH way. Source 2 (pager)
            // because the request follows a click of the user, which focus-stealing
            // prevention should not refuse.
            const long redirect = SubstructureRedirectMask | SubstructureNotifyMask;
            XEvent state = ClientMessage32(
                win, XInternAtom(d, "_NET_WM_STATE", False),
                {1 /*add*/, static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
                 static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False)), 2, 0});
            XSendEvent(d, root, False, redirect, &state);
            XEvent active =
                ClientMessage32(win, XInternAtom(d, "_NET_ACTIVE_WINDOW", False), {2, CurrentTime, 0, 0, 0});
            XSendEvent(d, root, False, redirect, &active);
        } else {
            // No window manager: the desk does its job.
            const int screen = DefaultScreen(d);
            XMoveResizeWindow(d, win, 0, 0, static_cast<unsigned>(DisplayWidth(d, screen)),
                              static_cast<unsigned>(DisplayHeight(d, screen)));
            XSetInputFocus(d, win, RevertToParent, CurrentTime);
        }
        trap.Failed();
    }

    std::intptr_t SendMessageBlocking(WindowHandle w, std::uint32_t msg, std::uintptr_t wParam,
                                      std::intptr_t lParam) override {
        std::lock_guard lock(mutex_);
        Display* d = Connection();
        if (!d || w == 0) return 0;
        XErrorTrap trap(d);
        const auto wide = static_cast<std::uint64_t>(wParam);
        XEvent ev = ClientMessage32(static_cast<Window>(w), XInternAtom(d, kX11WindowMessageAtom, False),
                                    {static_cast<long>(msg), Low32(wide),
                                     Low32(static_cast<std::uint64_t>(lParam)), Low32(wide >> 32), 0});
        // An empty event mask delivers the event to the client that created the window.
        XSendEvent(d, static_cast<Window>(w), False, NoEventMask, &ev);
        trap.Failed();
        return 0;
    }

    bool ShellOpen(const std::filesystem::path& exe) override {
        std::error_code ec;
        const auto path = std::filesystem::absolute(exe, ec);
        if (ec || !std::filesystem::is_regular_file(path, ec) || ::access(path.c_str(), X_OK) != 0)
            return false;
        const std::string file = path.string();
        const std::string dir = path.parent_path().string();

        Fd devNull{::open("/dev/null", O_RDONLY | O_CLOEXEC)};
        int fds[2];
        if (devNull.fd < 0 || ::pipe2(fds, O_CLOEXEC) != 0) return false;
        Fd readEnd{fds[0]}, writeEnd{fds[1]};

        const pid_t child = ::fork();
        if (child < 0) return false;
        if (child == 0) ExecDetached(file.c_str(), dir.c_str(), devNull.fd, writeEnd.fd);
        ::close(writeEnd.fd);
        writeEnd.fd = -1;
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;

        // End of file without data: the program replaced the grandchild, so it runs.
        int err = 0;
        ssize_t n;
        while ((n = ::read(readEnd.fd, &err, sizeof err)) < 0 && errno == EINTR) {
        }
        return n == 0;
    }

private:
    // Opened on first use and kept: the desk asks for windows often, and when its X server
    // goes away the desk's own windows go with it.
    Display* Connection() {
        if (!display_) {
            const char* name = std::getenv("DISPLAY");
            if (name && *name) display_.reset(XOpenDisplay(name));
        }
        return display_.get();
    }

    bool Attributes(WindowHandle w, XWindowAttributes& attrs) {
        std::lock_guard lock(mutex_);
        Display* d = Connection();
        if (!d || w == 0) return false;
        XErrorTrap trap(d);
        const Status ok = XGetWindowAttributes(d, static_cast<Window>(w), &attrs);
        return !trap.Failed() && ok != 0;
    }

    std::mutex mutex_;
    std::unique_ptr<Display, DisplayCloser> display_;
};

}  // namespace

std::unique_ptr<IProcessApi> MakeSystemProcessApi() {
    return std::make_unique<PosixProcessApi>();
}

}  // namespace od
