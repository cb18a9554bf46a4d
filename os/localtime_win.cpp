#include <ctime>

#include "os/LocalTime.h"

namespace od {

long LocalUtcOffsetSeconds(std::time_t t) {
    // The local calendar read back as if it were UTC is ahead of t by the offset.
    std::tm tm{};
    if (localtime_s(&tm, &t) != 0) return 0;
    return static_cast<long>(_mkgmtime(&tm) - t);
}

}  // namespace od
