#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "desk/TWavThread.h"
#include "os/Fakes.h"

namespace od {
namespace {

namespace fs = std::filesystem;

// Holds each play open until the test lets it finish, so rounds can be counted exactly.
class Gate {
public:
    void Enter() {
        std::unique_lock lock(m_);
        ++entered_;
        cv_.notify_all();
        cv_.wait(lock, [&] { return released_ > 0; });
        --released_;
    }
    // Waits until the n-th round has started playing.
    void WaitForRound(int n) {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return entered_ >= n; });
    }
    void Release(int n = 1) {
        std::lock_guard lock(m_);
        released_ += n;
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    int entered_ = 0;
    int released_ = 0;
};

class AlertSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("alert-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        std::ofstream(dir_ / "Uyari.wav") << "RIFF";
        sound_.SetOnPlay([this](const fs::path&) { gate_.Enter(); });
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
    Gate gate_;
    FakeSound sound_;
};

// Closing the desk does not sit through five rounds of the alert.
TEST_F(AlertSoundTest, StopAllEndsEveryAlertAfterItsCurrentRound) {
    AlertSound alert(sound_, dir_);
    ASSERT_TRUE(alert.StartIfIdle());
    alert.ClearReference();  // an alert the board let go of still plays on
    ASSERT_TRUE(alert.StartIfIdle());
    gate_.WaitForRound(2);
    alert.RequestStopAll();
    gate_.Release(2);  // each finishes the round it is playing, and no more
    alert.JoinAll();
    EXPECT_EQ(sound_.PlayCount(), 2u);
    EXPECT_FALSE(alert.Running());
}

TEST_F(AlertSoundTest, PlaysFiveRoundsAndOnlyOneAlertAtATime) {
    AlertSound alert(sound_, dir_);
    ASSERT_TRUE(alert.StartIfIdle());
    gate_.WaitForRound(1);
    EXPECT_FALSE(alert.StartIfIdle());  // a second tick with new orders while it plays
    gate_.Release(5);
    alert.JoinAll();
    EXPECT_EQ(sound_.PlayCount(), 5u);
    EXPECT_FALSE(alert.Running());
    EXPECT_EQ(sound_.Plays()[0], dir_ / "Uyari.wav");

    gate_.Release(5);
    EXPECT_TRUE(alert.StartIfIdle());  // the finished one no longer blocks
    alert.JoinAll();
    EXPECT_EQ(sound_.PlayCount(), 10u);
}

TEST_F(AlertSoundTest, OpeningAnOrderStopsAfterTheCurrentRound) {
    AlertSound alert(sound_, dir_);
    ASSERT_TRUE(alert.StartIfIdle());
    gate_.WaitForRound(1);
    gate_.Release(1);       // first round ends
    gate_.WaitForRound(2);  // second round is playing
    alert.StopCurrent();
    gate_.Release(1);
    alert.JoinAll();
    EXPECT_EQ(sound_.PlayCount(), 2u);
}

TEST_F(AlertSoundTest, AlertStartedWhileDetailWindowOpenPlaysOn) {
    AlertSound alert(sound_, dir_);
    alert.StopCurrent();               // detail window opens with no alert running
    ASSERT_TRUE(alert.StartIfIdle());  // a tick inside the modal window finds new orders
    gate_.WaitForRound(1);
    alert.ClearReference();  // the window closes: reference dropped, no stop
    gate_.Release(5);
    alert.JoinAll();
    EXPECT_EQ(sound_.PlayCount(), 5u);
}

// A device that fails ends its alert at once and makes it silent; the listener hears of it when
// it falls silent, not at every alert while it stays so.
TEST(SilentAlertTest, AFailingDeviceIsToldOncePerSilence) {
    const fs::path dir = fs::temp_directory_path() / ("alert-silent-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "Uyari.wav") << "RIFF";
    FakeSound sound;
    AlertSound alert(sound, dir);
    std::vector<std::string> told;
    alert.ListenForSilence([&](const std::string& why) { told.push_back(why); });
    struct Case {
        const char* name;
        bool plays;
        std::size_t rounds;  // of this alert
        bool silent;
        std::size_t told;  // in all, so far
    } cases[] = {{"device fails", false, 1, true, 1},
                 {"still failing", false, 1, true, 1},
                 {"device back", true, TWavThread::kRounds, false, 1},
                 {"fails again", false, 1, true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sound.SetResult(c.plays);
        const std::size_t before = sound.PlayCount();
        ASSERT_TRUE(alert.StartIfIdle());
        alert.JoinAll();
        alert.ClearReference();
        EXPECT_EQ(sound.PlayCount() - before, c.rounds);
        EXPECT_EQ(alert.Silent(), c.silent);
        EXPECT_EQ(told.size(), c.told);
    }
    ASSERT_FALSE(told.empty());
    EXPECT_NE(told[0].find("Uyarı sesi çalınamıyor"), std::string::npos) << told[0];
    fs::remove_all(dir);
}

// Without the sound file nothing plays: the alert is silent (the window flashes instead) and
// says why once.
TEST_F(AlertSoundTest, NoSoundFileNoAlert) {
    fs::remove(dir_ / "Uyari.wav");
    AlertSound alert(sound_, dir_);
    std::vector<std::string> told;
    alert.ListenForSilence([&](const std::string& why) { told.push_back(why); });
    EXPECT_FALSE(alert.StartIfIdle());
    EXPECT_FALSE(alert.StartIfIdle());
    EXPECT_EQ(sound_.PlayCount(), 0u);
    EXPECT_TRUE(alert.Silent());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("Uyari.wav okunamadı"), std::string::npos) << told[0];
}

}  // namespace
}  // namespace od
