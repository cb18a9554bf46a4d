#pragma once
// When the board's polls start: each lane (one per platform, or one for a desk that polls
// them all in one tick) starts every period from its previous start, or at once when the
// previous one ran longer. Nothing else moves a start: windows opening and closing, a slow
// platform on another lane, or how long the last poll took. The first start is due at once.
#include <array>
#include <chrono>
#include <cstddef>
#include <optional>

#include "os/Clock.h"

namespace od {

class PollSchedule {
public:
    static constexpr std::size_t kLanes = 3;
    static constexpr std::chrono::milliseconds kPeriod{10'000};

    explicit PollSchedule(std::chrono::milliseconds period = kPeriod) : period_(period) {}

    // The lane's poll may start now: it is not running and its start is due.
    bool Due(std::size_t lane, TimePoint now) const;
    void Started(std::size_t lane, TimePoint now);
    void Finished(std::size_t lane);
    bool Running(std::size_t lane) const { return lanes_.at(lane).running; }
    // The lane's next start: the previous start plus the period; nullopt before its first one
    // (due at once).
    std::optional<TimePoint> NextStart(std::size_t lane) const;
    // How long until the earliest idle lane among the first `lanes` is due (zero when one is
    // due now); nullopt when all of them are running (their ends set the next wake-up).
    std::optional<std::chrono::milliseconds> UntilNextDue(TimePoint now, std::size_t lanes = kLanes) const;

private:
    struct Lane {
        std::optional<TimePoint> lastStart;
        bool running = false;
    };
    std::chrono::milliseconds period_;
    std::array<Lane, kLanes> lanes_{};
};

}  // namespace od
