/*
 * Gives the local time's offset from UTC, in seconds, at instant t.
 */
#include <ctime>

#include "os/LocalTime.h"

namespace od {

long LocalUtcOffsetSeconds(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_gmtoff;
}

}  // namespace od
