#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "desk/DeskLog.h"
#include "desk/PreparationTime.h"

namespace od {
namespace {

namespace fs = std::filesystem;

// A program folder with its own settings file and the desk's log, whose lines are kept.
class PreparationTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("prep-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        fs::create_directories(dir_);
        settings_ = std::make_unique<SettingsStore>(dir_, dir_ / "dev");
        log_ = std::make_unique<DeskLog>(dir_, clock_);
        log_->AddListener([this](const std::string& line) { lines_.push_back(line); });
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    FakeClock clock_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<DeskLog> log_;
    std::vector<std::string> lines_;
};

TEST_F(PreparationTimeTest, OnlyTrendyolsAcceptanceCarriesIt) {
    EXPECT_TRUE(TakesPreparationTime(StorePlatform::TrendyolYemek));
    EXPECT_FALSE(TakesPreparationTime(StorePlatform::GetirYemek));
    EXPECT_FALSE(TakesPreparationTime(StorePlatform::YemekSepeti));
}

// What the POS or support may have left in the file; anything the platform could not take reads
// as the default the desk always sent.
TEST_F(PreparationTimeTest, ReadsTheValueInRangeAndTheDefaultOtherwise) {
    struct Case {
        const char* text;  // nullptr: no key at all
        int minutes;
    };
    const Case cases[] = {
        {nullptr, 30}, {"", 30},
        {"45", 45},    {"10", 10},
        {"90", 90},    {"9", 30},
        {"91", 30},    {"0", 30},
        {"-45", 30},   {"45dk", 30},
        {"4 5", 30},   {"yarım", 30},
        {"45.5", 30},  {"99999999999999999999", 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(yok)");
        fs::remove(settings_->SettingsFile());
        if (c.text) settings_->Write("TRENDYOLYEMEK", "HAZIRLIKSURESI", c.text);
        EXPECT_EQ(PreparationMinutes(*settings_, StorePlatform::TrendyolYemek), c.minutes);
    }
}

TEST_F(PreparationTimeTest, EachPlatformKeepsItsOwnValueInItsSection) {
    ASSERT_EQ(SetPreparationMinutes(*settings_, StorePlatform::TrendyolYemek, 45, *log_), "");
    ASSERT_EQ(SetPreparationMinutes(*settings_, StorePlatform::GetirYemek, 20, *log_), "");

    // The POS shares the file: the value sits beside the platform's other keys.
    EXPECT_EQ(settings_->Read("TRENDYOLYEMEK", "HAZIRLIKSURESI"), "45");
    EXPECT_EQ(settings_->Read("GETIRYEMEK", "HAZIRLIKSURESI"), "20");
    EXPECT_EQ(settings_->Read("YEMEKSEPETI", "HAZIRLIKSURESI"), "");
    EXPECT_EQ(PreparationMinutes(*settings_, StorePlatform::TrendyolYemek), 45);
    EXPECT_EQ(PreparationMinutes(*settings_, StorePlatform::GetirYemek), 20);
    EXPECT_EQ(PreparationMinutes(*settings_, StorePlatform::YemekSepeti), 30);
}

TEST_F(PreparationTimeTest, SavingChecksTheRangeAndLogsTheChange) {
    struct Case {
        int minutes;
        bool saved;
        const char* logged;  // nullptr: nothing logged
    };
    // One after the other on the same file: each row starts from what the row before left.
    const Case cases[] = {
        {45, true, "Trendyol Yemek hazırlık süresi 30 dk'dan 45 dk'ya değiştirildi"},
        {9, false, nullptr},
        {91, false, nullptr},
        {0, false, nullptr},
        {90, true, "Trendyol Yemek hazırlık süresi 45 dk'dan 90 dk'ya değiştirildi"},
        {90, true, nullptr},  // unchanged: no line
        {10, true, "Trendyol Yemek hazırlık süresi 90 dk'dan 10 dk'ya değiştirildi"},
    };
    int current = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        lines_.clear();
        const std::string error =
            SetPreparationMinutes(*settings_, StorePlatform::TrendyolYemek, c.minutes, *log_);
        if (c.saved) {
            EXPECT_EQ(error, "");
            current = c.minutes;
        } else {
            EXPECT_EQ(error, "Hazırlık süresi 10 ile 90 dakika arasında olmalı.");
        }
        EXPECT_EQ(PreparationMinutes(*settings_, StorePlatform::TrendyolYemek), current);
        if (c.logged) {
            ASSERT_EQ(lines_.size(), 1u);
            EXPECT_NE(lines_[0].find(c.logged), std::string::npos) << lines_[0];
            // The day's file keeps it in the POS's code page, unchanged when read back.
            const auto today = log_->ReadToday();
            ASSERT_FALSE(today.empty());
            EXPECT_NE(today.back().find(c.logged), std::string::npos) << today.back();
        } else {
            EXPECT_TRUE(lines_.empty()) << lines_.front();
        }
    }
}

TEST_F(PreparationTimeTest, RefusedWriteIsToldAndNothingLogged) {
    // A development machine whose shared folder is missing refuses every write.
    std::ofstream(dir_ / "Servinek.ini") << "[SETTINGS]\r\nTEST=1\r\n";
    const std::string error = SetPreparationMinutes(*settings_, StorePlatform::TrendyolYemek, 45, *log_);
    EXPECT_EQ(error.rfind("Hazırlık süresi kaydedilemedi: ", 0), 0u) << error;
    EXPECT_TRUE(lines_.empty());
    EXPECT_EQ(PreparationMinutes(*settings_, StorePlatform::TrendyolYemek), 30);
}

}  // namespace
}  // namespace od
