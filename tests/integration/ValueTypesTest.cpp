/*
 * Pins two value types. Currency is an exact count of ten-thousandths, and DateTime is a day count
 * held in a double. Currency parsing accepts a point or a comma, trims spaces, rounds a fifth
 * decimal half away from zero and rejects overflow, and its sums stay exact where doubles drift.
 * The DateTime tests cover the day encoding, Unix milliseconds, XML schema and loose settings
 * texts, and conversion between UTC and the local zone. The LocalZone fixture sets that zone
 * through TZ and restores it after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "settings/Currency.h"
#include "settings/DateTime.h"

namespace od {
namespace {

// The raw value is the amount times 10,000, so "140" is 1,400,000 and "0,25" is 2,500. The last
// row is the largest int64, the top of the raw range.
TEST(Currency, ParsesAndPrintsExactFourDecimals) {
    struct Case {
        const char* text;
        std::int64_t raw;
        const char* printed;
    } cases[] = {
        {"140", 1'400'000, "140.0000"},
        {"12.5", 125'000, "12.5000"},
        {"0,25", 2'500, "0.2500"},
        {"-3.1", -31'000, "-3.1000"},
        {"0.00005", 1, "0.0001"},  // fifth decimal rounds half away from zero
        {"0.00004", 0, "0.0000"},
        {"-0.00005", -1, "-0.0001"},
        {" 7.1234 ", 71'234, "7.1234"},
        {"922337203685477.5807", 9'223'372'036'854'775'807, "922337203685477.5807"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto v = Currency::Parse(c.text);
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(v->Raw(), c.raw);
        EXPECT_EQ(v->ToString(), c.printed);
    }
    // "9223372036854775808" as whole units lies far beyond what the raw count can hold, and it
    // must fail rather than wrap.
    for (const char* bad : {"", "abc", "1.2.3", "-", "1e5", "9223372036854775808"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Currency::Parse(bad).has_value());
    }
}

TEST(Currency, SumsStayExactWhereDoublesDrift) {
    Currency total;
    // Ten additions of 1,000 raw give exactly 10,000, one unit, where ten doubles of 0.1 do not
    // sum to exactly 1.0.
    for (int i = 0; i < 10; ++i) total += *Currency::Parse("0.1");
    EXPECT_EQ(total, Currency::FromUnits(1));
    // 0.1 + 0.2 as a double lies slightly above 0.3. Rounding to four decimals lands on exactly
    // 3,000 raw.
    EXPECT_EQ(Currency::FromDouble(0.1 + 0.2).ToString(), "0.3000");
    EXPECT_EQ((Currency::FromUnits(45) * 1.5).ToString(), "67.5000");
    EXPECT_EQ((Currency::FromRaw(3) * 0.5).Raw(), 2);  // 1.5 ten-thousandths rounds away from zero
}

// What the windows show: two decimals rounded half away from zero, thousands grouped.
TEST(Currency, ShowsTurkishMoneyWithTwoDecimals) {
    // Raw 1,000,050 is 100.005, so the half cent rounds up to 100,01. Raw -49 is -0.0049 and shows
    // 0,00 without a sign. Raw 9,999,950 is 999.995, which rounds to 1.000,00 and gains a
    // thousands dot.
    struct Case {
        std::int64_t raw;
        const char* shown;
    } cases[] = {
        {0, "0,00"},           {12'500'000, "1.250,00"}, {12'345'678'900'000, "1.234.567.890,00"},
        {1'000'050, "100,01"},                           // half a cent goes up
        {1'000'049, "100,00"}, {-1'000'050, "-100,01"},  // and away from zero below it
        {-49, "0,00"},         {9'999'950, "1.000,00"},  // rounding carries into the thousands
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(FormatMoneyTr(Currency::FromRaw(c.raw)), c.shown);
    }
}

// Day 0 is 1899-12-30, and the fraction is the time of day. Noon on 2000-01-01 is 36526.5, and
// 06:00 on 1899-12-29 is day -1 plus a quarter, which gives -0.75.
TEST(DateTime, EncodesTheDayCountOfTheDatabase) {
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(1970, 1, 1), 25569.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(2000, 1, 1, 12), 36526.5);
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6), -0.75);
    // A leap day at its last millisecond must survive the round trip through the double.
    const DateTimeParts p = DecodeDateTime(EncodeDateTime(2024, 2, 29, 23, 59, 59, 999));
    EXPECT_EQ(p.year, 2024);
    EXPECT_EQ(p.month, 2);
    EXPECT_EQ(p.day, 29);
    EXPECT_EQ(p.hour, 23);
    EXPECT_EQ(p.minute, 59);
    EXPECT_EQ(p.second, 59);
    EXPECT_EQ(p.millisecond, 999);
}

TEST(DateTime, UnixMillisecondsRoundTrip) {
    EXPECT_DOUBLE_EQ(UnixMsToDateTime(0), 25569.0);
    EXPECT_EQ(FormatIso(UnixMsToDateTime(1'714'566'600'000)), "2024-05-01T12:30:00");
    // Covers zero, a value with milliseconds, one day before the epoch and a date far in the
    // future.
    for (std::int64_t ms : {0LL, 1'714'566'600'123LL, -86'400'000LL, 4'102'444'800'000LL}) {
        SCOPED_TRACE(ms);
        EXPECT_EQ(DateTimeToUnixMs(UnixMsToDateTime(ms)), ms);
    }
}

// Offsets are subtracted to give UTC, so 12:30+03:00 becomes 09:30 and 22:00-05:30 becomes 03:30
// the next day. Fractions are dropped. An offset without its colon, a day past the month's end,
// trailing text and a day-first date are all rejected.
TEST(DateTime, XmlSchemaDateTimes) {
    struct Case {
        const char* text;
        const char* iso;  // nullptr = rejected
    } cases[] = {
        {"2024-05-01T12:30:00", "2024-05-01T12:30:00"},
        {"2024-05-01T12:30:00Z", "2024-05-01T12:30:00"},
        {"2024-05-01T12:30:00.987Z", "2024-05-01T12:30:00"},   // fractions dropped
        {"2024-05-01T12:30:00+03:00", "2024-05-01T09:30:00"},  // offset subtracted: UTC
        {"2024-05-01T01:30:00+03:00", "2024-04-30T22:30:00"},  // across midnight
        {"2024-05-01T22:00:00-05:30", "2024-05-02T03:30:00"},
        {"2024-05-01", "2024-05-01T00:00:00"},  // date alone is midnight
        {"2024-02-30T00:00:00", nullptr},
        {"2024-05-01T25:00:00", nullptr},
        {"01.05.2024 12:30:00", nullptr},
        {"2024-05-01T12:30:00+0300", nullptr},
        {"", nullptr},
        {"2024-05-01T12:30:00Zjunk", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto v = ParseXmlDateTime(c.text);
        if (!c.iso) {
            EXPECT_FALSE(v.has_value());
            continue;
        }
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(FormatIso(*v), c.iso);
    }
}

// Day comes before month in both the dotted and the slashed forms, so "05.01.2025" is 5 January.
// Leading zeros, the seconds and the whole time may be left out. ISO text with a space or a T is
// read too.
TEST(DateTime, LooseSettingsForms) {
    struct Case {
        const char* text;
        const char* iso;
    } cases[] = {
        {"05.01.2025 14:03:09", "2025-01-05T14:03:09"},
        {"5.1.2025 9:03:09", "2025-01-05T09:03:09"},
        {"05.01.2025 14:03", "2025-01-05T14:03:00"},
        {"05.01.2025", "2025-01-05T00:00:00"},
        {"05/01/2025 14:03:09", "2025-01-05T14:03:09"},
        {"2025-01-05 14:03:09", "2025-01-05T14:03:09"},
        {"2025-01-05T14:03:09", "2025-01-05T14:03:09"},
        {"31.02.2025 10:00:00", nullptr},
        {"dün", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto v = ParseLooseDateTime(c.text);
        if (!c.iso) {
            EXPECT_FALSE(v.has_value());
            continue;
        }
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(FormatIso(*v), c.iso);
    }
    // FormatTurkish writes the padded dotted form, day first.
    EXPECT_EQ(FormatTurkish(EncodeDateTime(2025, 1, 5, 14, 3, 9)), "05.01.2025 14:03:09");
}

class LocalZone : public ::testing::Test {
protected:
    // Remembers whether TZ was set at all, because setting it to an empty value differs from
    // removing the variable.
    void SetUp() override {
        const char* old = std::getenv("TZ");
        saved_ = old ? old : "";
        hadTz_ = old != nullptr;
    }
    void TearDown() override {
        if (hadTz_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        // tzset makes the C library reread TZ after the change, so later tests see the original
        // zone.
        tzset();
    }
    static void Use(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }
    std::string saved_;
    bool hadTz_ = false;
};

TEST_F(LocalZone, LocalAndUtcFollowTheZoneAndDaylightSaving) {
    Use("Europe/Istanbul");  // UTC+3 all year
    // 21:30 UTC on 5 January crosses midnight to 00:30 on the 6th, and LocalToUtc reverses it.
    EXPECT_EQ(FormatIso(UtcToLocal(EncodeDateTime(2025, 1, 5, 21, 30))), "2025-01-06T00:30:00");
    EXPECT_EQ(FormatIso(LocalToUtc(EncodeDateTime(2025, 1, 6, 0, 30))), "2025-01-05T21:30:00");

    Use("Europe/Berlin");  // +1 in winter, +2 in summer
    EXPECT_EQ(FormatIso(UtcToLocal(EncodeDateTime(2025, 1, 5, 12))), "2025-01-05T13:00:00");
    EXPECT_EQ(FormatIso(UtcToLocal(EncodeDateTime(2025, 7, 5, 12))), "2025-07-05T14:00:00");
    // LocalToUtc of 14:00 in July must subtract the summer offset, not the winter one.
    EXPECT_EQ(FormatIso(LocalToUtc(EncodeDateTime(2025, 7, 5, 14))), "2025-07-05T12:00:00");

    FakeClock clock(TimePoint{std::chrono::milliseconds{1'714'566'600'000}});  // 2024-05-01 12:30 UTC
    EXPECT_EQ(FormatIso(UtcNow(clock)), "2024-05-01T12:30:00");
    // LocalNow uses the Berlin zone still set above, and May falls in its summer time, so it reads
    // two hours later.
    EXPECT_EQ(FormatIso(LocalNow(clock)), "2024-05-01T14:30:00");
}

}  // namespace
}  // namespace od
