#pragma once
// The clock the embedded POS database stamps CREATEDATE/CHANGEDATE with.
// Process-wide like the POS server's own clock; tests swap in a FakeClock.
#include "os/Clock.h"

namespace od {

// nullptr goes back to the system clock. The clock must outlive its use.
void SetEmbeddedClock(const IClock* clock);
const IClock& EmbeddedClock();

}  // namespace od
