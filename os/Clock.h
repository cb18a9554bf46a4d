#pragma once
// Wall clock behind an interface so tests move time by hand instead of sleeping.
#include <atomic>
#include <chrono>

namespace od {

using TimePoint = std::chrono::system_clock::time_point;

class IClock {
public:
    virtual ~IClock() = default;
    virtual TimePoint Now() const = 0;
};

class SystemClock final : public IClock {
public:
    TimePoint Now() const override { return std::chrono::system_clock::now(); }
};

// Test double: stands still until told to move. Safe to read from server threads (the
// platform simulator) while the test moves it.
class FakeClock final : public IClock {
public:
    explicit FakeClock(TimePoint start = TimePoint{std::chrono::seconds{1'767'225'600}})
        : ticks_(start.time_since_epoch().count()) {}
    TimePoint Now() const override { return TimePoint{TimePoint::duration{ticks_.load()}}; }
    void Set(TimePoint t) { ticks_ = t.time_since_epoch().count(); }
    template <class Rep, class Period>
    void Advance(std::chrono::duration<Rep, Period> d) {
        ticks_ += std::chrono::duration_cast<TimePoint::duration>(d).count();
    }

private:
    std::atomic<TimePoint::rep> ticks_;
};

}  // namespace od
