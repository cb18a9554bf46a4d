/*
 * Tests how PosProgram finds, messages, activates or starts the POS. It runs against a
 * FakeProcessApi and a SettingsStore rooted in a temporary folder that has a "dev" subfolder. The
 * tests build the fake's processes and windows step by step. After each call they check what the
 * fake recorded: sent messages, activated windows and shell-opened paths.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "os/Fakes.h"
#include "pos/PosProgram.h"

namespace od {
namespace {

namespace fs = std::filesystem;

class PosProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name comes from the process id, so test processes running side by side get
        // separate folders. remove_all clears anything an earlier run with the same id left
        // behind.
        dir_ = fs::temp_directory_path() / ("posprog-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        // The "dev" subfolder is the second root given to SettingsStore. With TEST=1 set,
        // SwitchToPos starts the POS from there.
        fs::create_directories(dir_ / "dev");
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
    FakeProcessApi os_;
};

TEST_F(PosProgramTest, NewOrderMessageGoesToThePosWindowOnly) {
    SettingsStore settings(dir_, dir_ / "dev");
    PosProgram pos(os_, settings);
    EXPECT_FALSE(pos.NotifyPosOfNewOrders(77));  // not running

    // explorer.exe is only there to be passed over. The upper-case POS name still counts as the
    // POS, as the send at the end of this test shows.
    os_.AddProcess(10, "explorer.exe").AddProcess(42, "SERVINEK.EXE", "C:\\Servinek\\SERVINEK.EXE");
    EXPECT_FALSE(pos.NotifyPosOfNewOrders(77));  // running without a window
    // Window 500 is hidden and 501 is disabled, so both are skipped. Only 502 is visible and
    // enabled, and it is the one expected to receive the message.
    os_.AddWindow(500, 42, /*visible=*/false).AddWindow(501, 42, true, /*enabled=*/false).AddWindow(502, 42);

    EXPECT_TRUE(pos.NotifyPosOfNewOrders(77));
    ASSERT_EQ(os_.sentMessages.size(), 1u);
    // The order argument 77 arrives as one message parameter. The other parameter is 1 here, while
    // SwitchToPos sends 0.
    EXPECT_EQ(os_.sentMessages[0], (SentWindowMessage{502, 10900, 77, 1}));
}

TEST_F(PosProgramTest, SwitchBringsThePosForwardOrStartsIt) {
    SettingsStore settings(dir_, dir_ / "dev");
    PosProgram pos(os_, settings);
    settings.Write("SIPARIS", "YENISIPARIS", "1");

    EXPECT_TRUE(pos.SwitchToPos(77));
    // Switching clears the new-order flag written just before the call.
    EXPECT_EQ(settings.Read("SIPARIS", "YENISIPARIS"), "");
    ASSERT_EQ(os_.shellOpened.size(), 1u);
    EXPECT_EQ(os_.shellOpened[0], dir_ / "Servinek.exe");

    settings.Write("SETTINGS", "TEST", "1");  // development machine: the POS of the dev folder
    EXPECT_TRUE(pos.SwitchToPos(77));
    EXPECT_EQ(os_.shellOpened.back(), dir_ / "dev" / "Servinek.exe");

    os_.AddProcess(42, "Servinek.exe").AddWindow(9, 42);
    EXPECT_TRUE(pos.SwitchToPos(77));
    // Once the POS has a window, SwitchToPos activates it and messages it. Nothing new is started,
    // so the shell-opened count stays at two.
    EXPECT_EQ(os_.activated, std::vector<WindowHandle>{9});
    EXPECT_EQ(os_.sentMessages.back(), (SentWindowMessage{9, 3268, 77, 0}));
    EXPECT_EQ(os_.shellOpened.size(), 2u);
}

TEST_F(PosProgramTest, HandOverWritesTheOrderRowThenBringsThePosOrStartsIt) {
    SettingsStore settings(dir_, dir_ / "dev");
    PosProgram pos(os_, settings);
    // Even though the start fails, HandOver has already written the order id row.
    os_.shellOpenResult = false;  // a POS that will not start is not reported beyond the result
    EXPECT_FALSE(pos.HandOver("42"));
    EXPECT_EQ(settings.Read("SIPARIS", "SIPARISID"), "42");
    ASSERT_EQ(os_.shellOpened.size(), 1u);

    // A POS process without a usable window counts as not running: a second one is started.
    os_.shellOpenResult = true;
    os_.AddProcess(42, "Servinek.exe").AddWindow(9, 42, /*visible=*/false);
    EXPECT_TRUE(pos.HandOver("43"));
    EXPECT_EQ(os_.shellOpened.size(), 2u);

    // With a visible window, HandOver only activates it and sends no message, unlike SwitchToPos.
    os_.AddWindow(10, 42);
    EXPECT_TRUE(pos.HandOver("44"));
    EXPECT_EQ(settings.Read("SIPARIS", "SIPARISID"), "44");
    EXPECT_EQ(os_.activated, std::vector<WindowHandle>{10});
    EXPECT_TRUE(os_.sentMessages.empty());
}

}  // namespace
}  // namespace od
