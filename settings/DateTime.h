#pragma once
// TDateTime: whole days since 30 December 1899 plus the time of day as a
// fraction, the date-time value the POS database and the order model share.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "os/Clock.h"

namespace od {

using TDateTime = double;

inline constexpr double kUnixEpochDays = 25569.0;  // 1970-01-01 as a TDateTime
inline constexpr double kMsPerDay = 86'400'000.0;

struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

TDateTime EncodeDateTime(const DateTimeParts& p);
TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                         int millisecond = 0);
// Rounds to the nearest millisecond before splitting, so 0.5 s steps do not drift.
DateTimeParts DecodeDateTime(TDateTime value);

// UTC instants.
TDateTime UnixMsToDateTime(std::int64_t ms);
std::int64_t DateTimeToUnixMs(TDateTime utc);
TDateTime TimePointToUtc(TimePoint t);
TimePoint UtcToTimePoint(TDateTime utc);

// The machine's time zone (TZ), including daylight saving at that date.
TDateTime UtcToLocal(TDateTime utc);
TDateTime LocalToUtc(TDateTime local);
TDateTime LocalNow(const IClock& clock);
TDateTime UtcNow(const IClock& clock);

// "yyyy-MM-ddTHH:mm:ss" (milliseconds dropped).
std::string FormatIso(TDateTime value);
// "dd.MM.yyyy HH:mm:ss", the Turkish Windows short date and long time.
std::string FormatTurkish(TDateTime value);

// XML Schema dateTime / ISO 8601 extended: date, 'T', time, optional fraction, optional
// Z or +hh:mm / -hh:mm. A text without 'T' is a date at midnight. Fractions are dropped.
// A non-zero offset is subtracted (the result is UTC); Z or no designator leaves the value
// as written. Anything else gives nullopt.
std::optional<TDateTime> ParseXmlDateTime(std::string_view text);

// Date-time texts as a POS or a person may leave them in the settings file:
// "dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm", "dd.MM.yyyy", "d.M.yyyy H:mm:ss",
// "dd/MM/yyyy ...", "yyyy-MM-dd HH:mm:ss" and the XML form. nullopt when none fits.
std::optional<TDateTime> ParseLooseDateTime(std::string_view text);

}  // namespace od
