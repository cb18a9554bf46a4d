#pragma once
// The machine's time zone: how far local time is ahead of UTC at a given moment.
#include <ctime>

namespace od {

// Seconds local time is ahead of UTC at `t` (daylight saving included); negative west of UTC.
long LocalUtcOffsetSeconds(std::time_t t);

}  // namespace od
