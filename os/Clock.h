#pragma once
// Wall clock behind an interface so tests move time by hand instead of sleeping.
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

// Test double: stands still until told to move.
class FakeClock final : public IClock {
public:
    explicit FakeClock(TimePoint start = TimePoint{std::chrono::seconds{1'767'225'600}}) : now_(start) {}
    TimePoint Now() const override { return now_; }
    void Set(TimePoint t) { now_ = t; }
    template <class Rep, class Period>
    void Advance(std::chrono::duration<Rep, Period> d) {
        now_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(d);
    }

private:
    TimePoint now_;
};

}  // namespace od
