/*
 * Each lane keeps its last start and a running flag. Started and Finished bracket a poll, and Due
 * and UntilNextDue read both to pace starts by start times alone.
 */
#include "desk/PollSchedule.h"

#include <algorithm>

namespace od {

bool PollSchedule::Due(std::size_t lane, TimePoint now) const {
    const Lane& l = lanes_.at(lane);
    if (l.running) return false;
    // With a 10 s period and a start at t, the lane is due at t+10 s even if its poll ended at t+9
    // s.
    return !l.lastStart || now >= *l.lastStart + period_;
}

void PollSchedule::Started(std::size_t lane, TimePoint now) {
    Lane& l = lanes_.at(lane);
    l.running = true;
    l.lastStart = now;
}

void PollSchedule::Finished(std::size_t lane) {
    lanes_.at(lane).running = false;
}

std::optional<TimePoint> PollSchedule::NextStart(std::size_t lane) const {
    const Lane& l = lanes_.at(lane);
    if (!l.lastStart) return std::nullopt;
    return *l.lastStart + std::chrono::duration_cast<TimePoint::duration>(period_);
}

std::optional<std::chrono::milliseconds> PollSchedule::UntilNextDue(TimePoint now, std::size_t lanes) const {
    std::optional<std::chrono::milliseconds> soonest;
    for (std::size_t i = 0; i < std::min(lanes, kLanes); ++i) {
        // Running lanes are skipped; when every lane counted is running, the result stays nullopt.
        if (lanes_[i].running) continue;
        std::chrono::milliseconds wait{0};
        if (const auto next = NextStart(i); next && *next > now)
            wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now);
        if (!soonest || wait < *soonest) soonest = wait;
    }
    return soonest;
}

}  // namespace od
