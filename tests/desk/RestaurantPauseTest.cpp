/*
 * Tests RestaurantPauseKeeper, which closes a platform for a while or with no end and reopens it
 * when due. Pauses are kept in a RestaurantPauseStore file, so a restarted desk, or another
 * program on the same folder, carries on from it. A scripted platform callback records every
 * open/close request and can fail them on demand. A fake clock drives each Check(), and DeskLog
 * lines are kept for searching. StartDesk stands in for a desk starting up.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desk/DeskLog.h"
#include "desk/RestaurantPause.h"

namespace od {
namespace {

namespace fs = std::filesystem;
using std::chrono::minutes;
using std::chrono::seconds;
using State = RestaurantPauseKeeper::State;

struct StatusCall {
    StorePlatform platform;
    bool open;
    bool operator==(const StatusCall&) const = default;
};

// The platforms' open/close answers: every call is kept; opens fail while `failOpens` is
// above zero (one failure each).
struct ScriptedPlatforms {
    std::vector<StatusCall> calls;
    int failOpens = 0;
    bool failCloses = false;

    // Counts a failure only on an open request. With failOpens = 3, the first three opens return
    // the error and the fourth returns "OK".
    std::string Change(StorePlatform p, bool open) {
        calls.push_back({p, open});
        if (open && failOpens > 0) {
            --failOpens;
            return "bağlantı kurulamadı";
        }
        if (!open && failCloses) return "yetkisiz";
        return "OK";
    }
    std::vector<StatusCall> Opens() const {
        std::vector<StatusCall> opens;
        for (const StatusCall& c : calls)
            if (c.open) opens.push_back(c);
        return opens;
    }
};

class RestaurantPauseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name is part of the folder name, so each test starts from an empty store of its
        // own.
        dir_ = fs::temp_directory_path() / ("pause-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        log_ = std::make_unique<DeskLog>(dir_, clock_);
        log_->AddListener([this](const std::string& line) { lines_.push_back(line); });
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A keeper as a freshly started desk makes it: what was on disk, read back.
    std::unique_ptr<RestaurantPauseKeeper> StartDesk() {
        // Every keeper shares the same clock, log and scripted platforms, so calls from successive
        // "desks" pile up in one list.
        auto keeper = std::make_unique<RestaurantPauseKeeper>(
            dir_, clock_, *log_, [this](StorePlatform p, bool open) { return platforms_.Change(p, open); });
        // Start reads what is on disk and reopens anything already due. That is why a restart
        // alone can cause open calls.
        keeper->Start();
        return keeper;
    }
    bool Logged(const std::string& part) const {
        for (const std::string& line : lines_)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    fs::path dir_;
    FakeClock clock_;
    std::unique_ptr<DeskLog> log_;
    std::vector<std::string> lines_;
    ScriptedPlatforms platforms_;
};

TEST_F(RestaurantPauseTest, ARestartHalfWayKeepsCountingAndEachPlatformReopensAtItsOwnEnd) {
    const TimePoint start = clock_.Now();
    {
        // The keeper is destroyed at the end of this block, which stands for the desk shutting
        // down ten minutes in.
        auto desk = StartDesk();
        ASSERT_EQ(desk->Pause(StorePlatform::GetirYemek, minutes{15}), "OK");
        ASSERT_EQ(desk->Pause(StorePlatform::TrendyolYemek, minutes{45}), "OK");
        clock_.Advance(minutes{10});
        desk->Check();
    }
    EXPECT_EQ(platforms_.calls, (std::vector<StatusCall>{{StorePlatform::GetirYemek, false},
                                                         {StorePlatform::TrendyolYemek, false}}));

    auto desk = StartDesk();
    EXPECT_TRUE(platforms_.Opens().empty()) << "nothing is due yet";
    EXPECT_EQ(desk->StatusOf(StorePlatform::GetirYemek).state, State::Paused);
    EXPECT_EQ(desk->StatusOf(StorePlatform::GetirYemek).until, start + minutes{15});
    EXPECT_EQ(desk->StatusOf(StorePlatform::TrendyolYemek).until, start + minutes{45});
    EXPECT_EQ(desk->StatusOf(StorePlatform::YemekSepeti).state, State::Open);

    // Stopping one second before the 15-minute end shows the end is not reached early.
    clock_.Set(start + minutes{15} - seconds{1});
    desk->Check();
    EXPECT_TRUE(platforms_.Opens().empty());

    clock_.Set(start + minutes{15});
    // Reaching the end exactly is enough to reopen the platform.
    desk->Check();
    EXPECT_EQ(platforms_.Opens(), (std::vector<StatusCall>{{StorePlatform::GetirYemek, true}}));
    EXPECT_EQ(desk->StatusOf(StorePlatform::GetirYemek).state, State::Open);
    EXPECT_EQ(desk->StatusOf(StorePlatform::TrendyolYemek).state, State::Paused);

    clock_.Set(start + minutes{45});
    desk->Check();
    // The second Check at the same moment must not ask for a second open.
    desk->Check();
    EXPECT_EQ(platforms_.Opens(), (std::vector<StatusCall>{{StorePlatform::GetirYemek, true},
                                                           {StorePlatform::TrendyolYemek, true}}));
    EXPECT_TRUE(RestaurantPauseStore(dir_).Read().empty()) << "a reopened pause is not reopened again";
}

TEST_F(RestaurantPauseTest, ADeskOffPastTheEndReopensAtStartAndSaysSo) {
    struct Case {
        const char* name;
        int pauseMinutes;  // 0: closed without end
        minutes offFor;
        bool reopensAtStart;
    } cases[] = {
        {"well past the end", 30, minutes{90}, true},
        {"off until the very end", 30, minutes{30}, true},
        {"back a minute early", 30, minutes{29}, false},
        {"closed without end stays closed", 0, minutes{24 * 60}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder and one clock. Each case clears the previous pause, calls and
        // log lines first.
        RestaurantPauseStore(dir_).Clear(StorePlatform::YemekSepeti);
        platforms_ = {};
        lines_.clear();
        // The desk doing the pausing is a temporary, destroyed at once. A length of 0 means closed
        // with no end.
        StartDesk()->Pause(StorePlatform::YemekSepeti, minutes{c.pauseMinutes});
        clock_.Advance(c.offFor);

        // For example, a 30-minute pause with 30 minutes off is due exactly at start and reopens.
        // After 29 minutes it is still Paused.
        auto desk = StartDesk();
        EXPECT_EQ(platforms_.Opens().size(), c.reopensAtStart ? 1u : 0u);
        // Only a reopen made at start writes the log line containing this word.
        EXPECT_EQ(Logged("kapalıyken"), c.reopensAtStart);
        EXPECT_EQ(desk->StatusOf(StorePlatform::YemekSepeti).state, c.reopensAtStart      ? State::Open
                                                                    : c.pauseMinutes == 0 ? State::Closed
                                                                                          : State::Paused);
        EXPECT_EQ(RestaurantPauseStore(dir_).Read().count(StorePlatform::YemekSepeti),
                  c.reopensAtStart ? 0u : 1u);
    }
}

TEST_F(RestaurantPauseTest, AFailedReopenIsRetriedEveryMinuteAndSurvivesARestart) {
    const TimePoint start = clock_.Now();
    auto desk = StartDesk();
    desk->Pause(StorePlatform::GetirYemek, minutes{15});
    platforms_.failOpens = 3;

    // Trace: this open is attempt 1 and fails. Attempt 2, at +1 minute, fails. Attempt 3, made by
    // the restart, fails. Attempt 4, a kRetryEvery later, succeeds and empties the store.
    clock_.Set(start + minutes{15});
    desk->Check();
    EXPECT_EQ(platforms_.Opens().size(), 1u);
    EXPECT_EQ(desk->StatusOf(StorePlatform::GetirYemek).state, State::ReopenFailing);
    EXPECT_EQ(desk->StatusOf(StorePlatform::GetirYemek).error, "bağlantı kurulamadı");
    EXPECT_TRUE(Logged("Getir Yemek Dükkan Açılışında Hata : bağlantı kurulamadı"));

    // 59 seconds is one second short of the retry spacing, so no new attempt is made.
    clock_.Advance(seconds{59});
    desk->Check();
    EXPECT_EQ(platforms_.Opens().size(), 1u) << "not before a minute has passed";
    clock_.Advance(seconds{1});
    desk->Check();
    EXPECT_EQ(platforms_.Opens().size(), 2u);
    EXPECT_EQ(desk->StatusOf(StorePlatform::GetirYemek).state, State::ReopenFailing);

    // Still closed on disk: a desk restarted now tries again at once.
    desk = StartDesk();
    EXPECT_EQ(platforms_.Opens().size(), 3u);
    EXPECT_EQ(desk->StatusOf(StorePlatform::GetirYemek).state, State::ReopenFailing);

    clock_.Advance(RestaurantPauseKeeper::kRetryEvery);
    desk->Check();
    EXPECT_EQ(platforms_.Opens().size(), 4u);
    EXPECT_EQ(desk->StatusOf(StorePlatform::GetirYemek).state, State::Open);
    EXPECT_TRUE(RestaurantPauseStore(dir_).Read().empty());
}

TEST_F(RestaurantPauseTest, StaffOpeningOrAClosingThePlatformRefusesLeavesNoPauseBehind) {
    const TimePoint start = clock_.Now();
    auto desk = StartDesk();
    // A length of 0 gives Closed rather than Paused.
    ASSERT_EQ(desk->Pause(StorePlatform::TrendyolYemek, minutes{0}), "OK");
    EXPECT_EQ(desk->StatusOf(StorePlatform::TrendyolYemek).state, State::Closed);
    platforms_.failOpens = 1;
    // A staff open that fails is not lost: it moves to ReopenFailing and is retried by Check.
    EXPECT_EQ(desk->OpenNow(StorePlatform::TrendyolYemek), "bağlantı kurulamadı");
    EXPECT_EQ(desk->StatusOf(StorePlatform::TrendyolYemek).state, State::ReopenFailing);
    clock_.Advance(RestaurantPauseKeeper::kRetryEvery);
    desk->Check();
    EXPECT_EQ(desk->StatusOf(StorePlatform::TrendyolYemek).state, State::Open);
    EXPECT_EQ(platforms_.Opens().size(), 2u);

    platforms_.failCloses = true;
    // When the platform refuses to close, the keeper records nothing. The state stays Open and the
    // file stays empty.
    EXPECT_EQ(desk->Pause(StorePlatform::GetirYemek, minutes{30}), "yetkisiz");
    EXPECT_EQ(desk->StatusOf(StorePlatform::GetirYemek).state, State::Open);
    EXPECT_TRUE(RestaurantPauseStore(dir_).Read().empty());

    const std::size_t calls = platforms_.calls.size();
    clock_.Set(start + minutes{30});
    desk->Check();
    // With no pause stored, reaching the would-be end makes no platform call.
    EXPECT_EQ(platforms_.calls.size(), calls) << "nothing to reopen";
}

TEST_F(RestaurantPauseTest, ARunningDeskFollowsWhatAnotherProgramOnTheFolderPausedOrOpened) {
    const TimePoint start = clock_.Now();
    auto desk = StartDesk();
    // Two keepers on one folder stand for two programs sharing the pause file. `desk` learns of
    // `other`'s changes only through Check.
    auto other = StartDesk();
    other->Pause(StorePlatform::GetirYemek, minutes{15});
    other->Pause(StorePlatform::YemekSepeti, minutes{15});
    desk->Check();
    EXPECT_EQ(desk->StatusOf(StorePlatform::GetirYemek).state, State::Paused);

    other->OpenNow(StorePlatform::GetirYemek);
    clock_.Set(start + minutes{15});
    desk->Check();
    // Only one open per platform is expected. GetirYemek's comes from `other`'s OpenNow, and
    // YemekSepeti's is the reopen when due. Had `desk` not seen the OpenNow, GetirYemek would
    // appear twice.
    EXPECT_EQ(platforms_.Opens(), (std::vector<StatusCall>{{StorePlatform::GetirYemek, true},
                                                           {StorePlatform::YemekSepeti, true}}))
        << "the opened one is not opened again";
}

TEST_F(RestaurantPauseTest, TheFileReadsBackWhatItCanAndNothingFromDamage) {
    struct Case {
        const char* name;
        const char* text;
        std::map<StorePlatform, RestaurantPause> expected;
    } cases[] = {
        {"an end",
         R"({"getir":{"until":1767225600}})",
         {{StorePlatform::GetirYemek, {TimePoint{seconds{1767225600}}}}}},
        {"no end", R"({"trendyol":{"until":null}})", {{StorePlatform::TrendyolYemek, {}}}},
        {"an unknown platform beside a known one",
         R"({"yemeksepeti":{},"mars":{"until":1}})",
         {{StorePlatform::YemekSepeti, {}}}},
        {"cut short", R"({"getir":{"until":17672)", {}},
        {"not an object", "[1,2]", {}},
    };
    // The file's folder may not exist yet before a first write, so it is created here.
    const fs::path file = RestaurantPauseStore(dir_).File();
    fs::create_directories(file.parent_path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the whole file. Truncated or non-object text must read back as an
        // empty map, not as a partial one.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        EXPECT_EQ(RestaurantPauseStore(dir_).Read(), c.expected);
    }
}

}  // namespace
}  // namespace od
