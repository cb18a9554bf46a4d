// Windows and window messages on a real X server (the test run provides one with xvfb-run).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "OsTestSupport.h"
#include "os/Platform.h"

// Xlib's macros (None, Bool, Status) clash with gtest's names, so it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace od {
namespace {

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

// The test plays the POS: its own connection owns the windows the desk looks for.
class X11WindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* name = std::getenv("DISPLAY");
        if (!name || !*name) GTEST_SKIP() << "no X display";
        pos_.reset(XOpenDisplay(name));
        if (!pos_) GTEST_SKIP() << "X display " << name << " cannot be opened";
        api_ = MakeSystemProcessApi();
    }

    Window CreateWindow(bool mapped, long pid = ::getpid()) {
        Display* d = pos_.get();
        const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 200, 100, 0, 0, 0);
        const Atom wmPid = XInternAtom(d, "_NET_WM_PID", False);
        XChangeProperty(d, w, wmPid, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&pid),
                        1);
        if (mapped) XMapWindow(d, w);
        XSync(d, False);
        return w;
    }

    std::vector<WindowHandle> TopLevel() { return api_->TopLevelWindows(); }

    std::unique_ptr<Display, DisplayCloser> pos_;
    std::unique_ptr<IProcessApi> api_;
};

TEST_F(X11WindowsTest, FindsTheWindowsOfAProcess) {
    const Window shown = CreateWindow(true);
    const Window hidden = CreateWindow(false);
    const Window other = CreateWindow(true, 999999);

    const auto list = TopLevel();
    for (Window w : {shown, hidden, other})
        EXPECT_NE(std::find(list.begin(), list.end(), w), list.end()) << w;
    EXPECT_EQ(api_->WindowProcess(shown), static_cast<ProcessId>(::getpid()));
    EXPECT_EQ(api_->WindowProcess(hidden), static_cast<ProcessId>(::getpid()));
    EXPECT_EQ(api_->WindowProcess(other), 999999u);
    EXPECT_TRUE(api_->IsWindowVisible(shown));
    EXPECT_FALSE(api_->IsWindowVisible(hidden));
    EXPECT_TRUE(api_->IsWindowEnabled(shown));
    EXPECT_TRUE(api_->IsWindowEnabled(hidden));
}

TEST_F(X11WindowsTest, ListsTheFrontWindowFirst) {
    const Window back = CreateWindow(true);
    const Window front = CreateWindow(true);
    const auto list = TopLevel();
    const auto backAt = std::find(list.begin(), list.end(), back);
    const auto frontAt = std::find(list.begin(), list.end(), front);
    ASSERT_NE(backAt, list.end());
    ASSERT_NE(frontAt, list.end());
    EXPECT_LT(frontAt, backAt);
}

// A window can close between listing and asking; that must read as "no such window", never
// end the desk the way Xlib's default error handler would.
TEST_F(X11WindowsTest, AClosedWindowAnswersNone) {
    const Window w = CreateWindow(true);
    XDestroyWindow(pos_.get(), w);
    XSync(pos_.get(), False);
    EXPECT_EQ(api_->WindowProcess(w), 0u);
    EXPECT_FALSE(api_->IsWindowVisible(w));
    EXPECT_FALSE(api_->IsWindowEnabled(w));
    api_->ShowMaximizedAndActivate(w);
    EXPECT_EQ(api_->SendMessageBlocking(w, 10900, 1, 1), 0);
    const auto list = TopLevel();
    EXPECT_EQ(std::find(list.begin(), list.end(), w), list.end());
}

TEST_F(X11WindowsTest, ShowMaximizedMapsFillsTheScreenAndFocuses) {
    const Window w = CreateWindow(false);
    api_->ShowMaximizedAndActivate(w);

    Display* d = pos_.get();
    XWindowAttributes attrs{};
    ASSERT_TRUE(test::WaitUntil([&] {
        XGetWindowAttributes(d, w, &attrs);
        return attrs.map_state == IsViewable && attrs.width == DisplayWidth(d, DefaultScreen(d));
    }));
    EXPECT_EQ(attrs.height, DisplayHeight(d, DefaultScreen(d)));
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    EXPECT_EQ(focus, w);
}

TEST_F(X11WindowsTest, SendMessageDeliversAClientMessageToTheWindowsOwner) {
    struct Case {
        const char* name;
        std::uint32_t msg;
        std::uintptr_t wParam;
        std::intptr_t lParam;
        long l1, l2, l3;
    } const cases[] = {
        {"switch to POS", 3268, 0x04A00132, 0, 0x04A00132, 0, 0},
        {"new orders", 10900, 0x04A00132, 1, 0x04A00132, 1, 0},
        {"negative lParam", 10900, 7, -1, 7, -1, 0},
        {"wide wParam", 10900, static_cast<std::uintptr_t>(0x0000000500000002ull), 1, 2, 1, 5},
    };
    Display* d = pos_.get();
    const Window w = CreateWindow(true);
    const Atom type = XInternAtom(d, kX11WindowMessageAtom, False);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(api_->SendMessageBlocking(w, c.msg, c.wParam, c.lParam), 0);

        XEvent ev{};
        // The sender waited for the server, so the event is already on its way to us.
        ASSERT_TRUE(test::WaitUntil([&] { return XCheckTypedWindowEvent(d, w, ClientMessage, &ev) == True; },
                                    std::chrono::seconds(2)));
        EXPECT_EQ(ev.xclient.message_type, type);
        EXPECT_EQ(ev.xclient.format, 32);
        EXPECT_EQ(ev.xclient.data.l[0], static_cast<long>(c.msg));
        EXPECT_EQ(ev.xclient.data.l[1], c.l1);
        EXPECT_EQ(ev.xclient.data.l[2], c.l2);
        EXPECT_EQ(ev.xclient.data.l[3], c.l3);
        EXPECT_TRUE(ev.xclient.send_event);
    }
}

// Without a display (a service session, a headless build machine) every window call answers
// "none" instead of failing.
TEST(X11NoDisplayTest, EveryWindowCallAnswersNone) {
    test::ScopedEnv noDisplay("DISPLAY", std::nullopt);
    auto api = MakeSystemProcessApi();
    EXPECT_TRUE(api->TopLevelWindows().empty());
    EXPECT_EQ(api->WindowProcess(0x400001), 0u);
    EXPECT_FALSE(api->IsWindowVisible(0x400001));
    EXPECT_FALSE(api->IsWindowEnabled(0x400001));
    api->ShowMaximizedAndActivate(0x400001);
    EXPECT_EQ(api->SendMessageBlocking(0x400001, 10900, 1, 1), 0);
}

}  // namespace
}  // namespace od
