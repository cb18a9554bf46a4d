/*
 * Keeps one process-wide clock pointer, swapped atomically; while none is set, callers get the
 * static system clock.
 */
#include "pos/embedded/EmbeddedClock.h"

#include <atomic>

namespace od {
namespace {
const SystemClock kSystemClock;
std::atomic<const IClock*> gClock{nullptr};
}  // namespace

void SetEmbeddedClock(const IClock* clock) { gClock.store(clock); }

const IClock& EmbeddedClock() {
    const IClock* c = gClock.load();
    return c ? *c : kSystemClock;
}

}  // namespace od
