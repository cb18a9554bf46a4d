#include <windows.h>

#include <ctime>

#include "os/LocalTime.h"

namespace od {

long LocalUtcOffsetSeconds(std::time_t t) {
    // The system's zone, as the POS and the taskbar clock have it. The C runtime's localtime
    // would follow a TZ variable instead, which Windows programs do not set but some tools do.
    constexpr ULONGLONG kTicksPerSecond = 10'000'000ULL;
    constexpr ULONGLONG kSecondsFrom1601To1970 = 11'644'473'600ULL;
    const ULONGLONG ticks = (static_cast<ULONGLONG>(t) + kSecondsFrom1601To1970) * kTicksPerSecond;
    const FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utcParts{}, localParts{};
    FILETIME local{};
    if (!::FileTimeToSystemTime(&utc, &utcParts) ||
        !::SystemTimeToTzSpecificLocalTime(nullptr, &utcParts, &localParts) ||
        !::SystemTimeToFileTime(&localParts, &local))
        return 0;
    const ULONGLONG localTicks = (static_cast<ULONGLONG>(local.dwHighDateTime) << 32) | local.dwLowDateTime;
    return static_cast<long>((static_cast<long long>(localTicks) - static_cast<long long>(ticks)) /
                             static_cast<long long>(kTicksPerSecond));
}

}  // namespace od
