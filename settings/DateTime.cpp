/*
 * Converts between TDateTime, a day count whose fraction is the time of day with kUnixEpochDays
 * standing for 1970-01-01, and calendar parts, Unix milliseconds, chrono time points and local
 * time. The calendar work goes through two day-count helpers. The local offset comes from
 * LocalUtcOffsetSeconds. Two parsers share small helpers that consume a string_view from its
 * front: one reads strict ISO-style text with an optional time, fraction and zone offset, turned
 * into UTC, and the other reads looser day-first text or hands year-first text to the strict one.
 */
#include "settings/DateTime.h"

#include <cctype>
#include <cmath>
#include <ctime>
#include <cstdio>

#include "os/LocalTime.h"

namespace od {
namespace {

// Days from 1970-01-01 for a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // The year is treated as starting in March, so January and February count toward the previous
    // year and the leap day falls at the end.
    y -= m <= 2;
    // This is floor division into 400-year cycles, which is also right for negative years.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // This gives the day of the year counted from March 1: March 1 gives 0, and January 1 (m=1)
    // gives 1532/5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, y=1969, era=4, yoe=369, doy=306 and doe=135080, so 584388 + 135080 - 719468
    // = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Year of the era, after correcting for the leap days in the 4, 100 and 400-year cycles.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // mp counts months from March, so January and February (mp 10 and 11) belong to the next civil
    // year; that is why (m <= 2) is added.
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

bool ValidDate(int y, int m, int d) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    int max = kDays[m - 1];
    // Gregorian leap rule: 2000 has a 29th of February and 1900 does not.
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) max = 29;
    return d <= max;
}

bool ValidTime(int h, int mi, int s) { return h >= 0 && h <= 23 && mi >= 0 && mi <= 59 && s >= 0 && s <= 59; }

// Reads 1..maxDigits digits; false when none.
bool ReadInt(std::string_view& t, int minDigits, int maxDigits, int& out) {
    int n = 0;
    out = 0;
    // Digits past maxDigits stay in t, so the caller then finds a digit where it expects a
    // separator. Digits are consumed even when the call returns false.
    while (n < maxDigits && !t.empty() && t.front() >= '0' && t.front() <= '9') {
        out = out * 10 + (t.front() - '0');
        t.remove_prefix(1);
        ++n;
    }
    return n >= minDigits;
}

bool Eat(std::string_view& t, char c) {
    if (t.empty() || t.front() != c) return false;
    t.remove_prefix(1);
    return true;
}

std::string_view Trim(std::string_view t) {
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    return t;
}

}  // namespace

TDateTime EncodeDateTime(const DateTimeParts& p) {
    const std::int64_t days = DaysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day));
    const double ms = ((p.hour * 60.0 + p.minute) * 60.0 + p.second) * 1000.0 + p.millisecond;
    // For example, noon on 1970-01-01 encodes as kUnixEpochDays + 0.5.
    return static_cast<double>(days) + kUnixEpochDays + ms / kMsPerDay;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    return EncodeDateTime(DateTimeParts{year, month, day, hour, minute, second, millisecond});
}

DateTimeParts DecodeDateTime(TDateTime value) {
    // Rounding to whole milliseconds first keeps floating error from turning a whole second into
    // 59.999.
    const std::int64_t totalMs = std::llround((value - kUnixEpochDays) * kMsPerDay);
    std::int64_t days = totalMs / 86'400'000;
    std::int64_t msOfDay = totalMs % 86'400'000;
    // % truncates toward zero, so -1 ms first gives days 0 and msOfDay -1. After this step it is
    // day -1 at 86399999, which is 23:59:59.999.
    if (msOfDay < 0) {
        msOfDay += 86'400'000;
        --days;
    }
    DateTimeParts p;
    CivilFromDays(days, p.year, p.month, p.day);
    p.hour = static_cast<int>(msOfDay / 3'600'000);
    p.minute = static_cast<int>(msOfDay / 60'000 % 60);
    p.second = static_cast<int>(msOfDay / 1000 % 60);
    p.millisecond = static_cast<int>(msOfDay % 1000);
    return p;
}

TDateTime UnixMsToDateTime(std::int64_t ms) { return kUnixEpochDays + static_cast<double>(ms) / kMsPerDay; }

std::int64_t DateTimeToUnixMs(TDateTime utc) { return std::llround((utc - kUnixEpochDays) * kMsPerDay); }

TDateTime TimePointToUtc(TimePoint t) {
    return UnixMsToDateTime(std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
}

TimePoint UtcToTimePoint(TDateTime utc) { return TimePoint{std::chrono::milliseconds{DateTimeToUnixMs(utc)}}; }

TDateTime UtcToLocal(TDateTime utc) {
    const std::int64_t ms = DateTimeToUnixMs(utc);
    // This floors to whole seconds for negative values: -1500 ms gives (-2499)/1000 = -2.
    std::time_t secs = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    // An offset of 10800 seconds adds 0.125 day.
    return utc + static_cast<double>(LocalUtcOffsetSeconds(secs)) / 86400.0;
}

TDateTime LocalToUtc(TDateTime local) {
    // The offset at the UTC guess is right except within a daylight-saving change; a
    // second pass settles it.
    TDateTime guess = local;
    for (int i = 0; i < 2; ++i) {
        const double offset = UtcToLocal(guess) - guess;
        guess = local - offset;
    }
    return guess;
}

TDateTime UtcNow(const IClock& clock) { return TimePointToUtc(clock.Now()); }
TDateTime LocalNow(const IClock& clock) { return UtcToLocal(UtcNow(clock)); }

std::string FormatIso(TDateTime value) {
    const DateTimeParts p = DecodeDateTime(value);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                  p.second);
    // Seconds are whole, and no zone suffix is written.
    return buf;
}

std::string FormatTurkish(TDateTime value) {
    const DateTimeParts p = DecodeDateTime(value);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d", p.day, p.month, p.year, p.hour, p.minute,
                  p.second);
    return buf;
}

std::optional<TDateTime> ParseXmlDateTime(std::string_view text) {
    std::string_view t = Trim(text);
    int y = 0, m = 0, d = 0, h = 0, mi = 0, s = 0;
    // A signed year is rejected.
    bool negativeYear = Eat(t, '-');
    if (negativeYear) return std::nullopt;
    if (!ReadInt(t, 4, 4, y) || !Eat(t, '-') || !ReadInt(t, 2, 2, m) || !Eat(t, '-') || !ReadInt(t, 2, 2, d))
        return std::nullopt;
    if (!ValidDate(y, m, d)) return std::nullopt;
    if (Eat(t, 'T')) {
        if (!ReadInt(t, 2, 2, h) || !Eat(t, ':') || !ReadInt(t, 2, 2, mi) || !Eat(t, ':') || !ReadInt(t, 2, 2, s))
            return std::nullopt;
        if (!ValidTime(h, mi, s)) return std::nullopt;
        if (Eat(t, '.')) {
            int frac = 0;
            // The fraction needs at least one digit; it and any further digits are dropped, so the
            // result keeps whole seconds.
            if (!ReadInt(t, 1, 9, frac)) return std::nullopt;
            while (!t.empty() && t.front() >= '0' && t.front() <= '9') t.remove_prefix(1);
        }
    }
    int offsetMinutes = 0;
    // 'Z' means UTC, so the offset stays zero.
    if (Eat(t, 'Z')) {
    } else if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        const int sign = t.front() == '-' ? -1 : 1;
        t.remove_prefix(1);
        int oh = 0, om = 0;
        // The offset must be written as hh:mm with the colon, and hours may go up to 14.
        if (!ReadInt(t, 2, 2, oh) || !Eat(t, ':') || !ReadInt(t, 2, 2, om) || oh > 14 || om > 59)
            return std::nullopt;
        offsetMinutes = sign * (oh * 60 + om);
    }
    // Any trailing text makes the whole value fail.
    if (!t.empty()) return std::nullopt;
    // Subtracting the offset gives UTC: 10:00:00+03:00 is 180 minutes, or 0.125 day, so it becomes
    // 07:00. A date alone gives midnight.
    return EncodeDateTime(y, m, d, h, mi, s) - offsetMinutes / 1440.0;
}

std::optional<TDateTime> ParseLooseDateTime(std::string_view text) {
    std::string_view t = Trim(text);
    if (t.empty()) return std::nullopt;
    // A '-' at index 4 marks year-first text; 10 characters cover yyyy-mm-dd.
    if (t.size() >= 10 && t[4] == '-') {
        // ISO date with a space instead of 'T' is common in hand-written values.
        std::string iso(t);
        // Only a single space at index 10 is replaced; any other spacing fails in
        // ParseXmlDateTime.
        if (iso.size() > 10 && iso[10] == ' ') iso[10] = 'T';
        return ParseXmlDateTime(iso);
    }
    int d = 0, m = 0, y = 0, h = 0, mi = 0, s = 0;
    if (!ReadInt(t, 1, 2, d)) return std::nullopt;
    if (t.empty() || (t.front() != '.' && t.front() != '/' && t.front() != '-')) return std::nullopt;
    const char sep = t.front();
    t.remove_prefix(1);
    // The second separator must match the first, so "1.2-2000" is rejected.
    if (!ReadInt(t, 1, 2, m) || !Eat(t, sep) || !ReadInt(t, 4, 4, y)) return std::nullopt;
    if (!ValidDate(y, m, d)) return std::nullopt;
    // Spaces between the date and the time are skipped.
    t = Trim(t);
    if (!t.empty()) {
        if (!ReadInt(t, 1, 2, h) || !Eat(t, ':') || !ReadInt(t, 2, 2, mi)) return std::nullopt;
        // Seconds are optional; "14:05" gives s = 0.
        if (Eat(t, ':') && !ReadInt(t, 2, 2, s)) return std::nullopt;
        if (!t.empty() || !ValidTime(h, mi, s)) return std::nullopt;
    }
    // No zone is read, so the value is returned as written, with no offset applied.
    return EncodeDateTime(y, m, d, h, mi, s);
}

}  // namespace od
