// When the polls start: steady from each start, at once after a poll that ran longer, the
// first one at once, each platform's lane on its own.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "desk/PollSchedule.h"
#include "os/Clock.h"

namespace od {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// One scripted action or expectation against the schedule; only the fields its kind uses are read,
// and the rest stay at their defaults.
struct Step {
    enum class Kind { Advance, Start, Finish, ExpectDue, ExpectIdle, ExpectWait };
    Kind kind;
    std::size_t lane = 0;
    milliseconds by{0};                // Advance
    std::optional<milliseconds> wait;  // ExpectWait: nullopt when every lane runs
};
// Each builder fills just the fields its kind needs, so a case reads as a plain list of steps.
Step Advance(milliseconds by) {
    return {Step::Kind::Advance, 0, by, {}};
}
Step Start(std::size_t lane) {
    return {Step::Kind::Start, lane, {}, {}};
}
Step Finish(std::size_t lane) {
    return {Step::Kind::Finish, lane, {}, {}};
}
Step Due(std::size_t lane) {
    return {Step::Kind::ExpectDue, lane, {}, {}};
}
Step NotDue(std::size_t lane) {
    return {Step::Kind::ExpectIdle, lane, {}, {}};
}
Step Wait(std::optional<milliseconds> wait) {
    return {Step::Kind::ExpectWait, 0, {}, wait};
}

// Each case runs through a script of clock moves, starts and finishes, then checks what is due and
// how long until the next wake-up.
TEST(PollScheduleTest, StartsFollowTheClockAlone) {
    struct Case {
        const char* name;
        std::size_t lanes;  // the lanes the wake-up is computed over
        std::vector<Step> steps;
    } cases[] = {
        {"the first poll is due at once", 3, {Due(0), Due(1), Due(2), Wait(milliseconds(0))}},
        {"ten seconds from the previous start, however long the poll took",
         1,
         {Start(0), Advance(seconds(3)), Finish(0), NotDue(0), Wait(seconds(7)), Advance(milliseconds(6999)),
          NotDue(0), Advance(milliseconds(1)), Due(0), Wait(milliseconds(0))}},
        {"a poll that ran longer than the period is followed at once",
         1,
         {Start(0), Advance(seconds(14)), NotDue(0), Wait(std::nullopt), Finish(0), Due(0),
          Wait(milliseconds(0)), Start(0), Advance(seconds(9)), Finish(0), Wait(seconds(1))}},
        {"a lane still waiting for its platform keeps no other lane back",
         3,
         {Start(0), Start(1), Start(2), Advance(seconds(2)), Finish(0), Finish(1), Wait(seconds(8)),
          Advance(seconds(8)), Due(0), Due(1), NotDue(2), Start(0), Start(1), Advance(seconds(50)), Finish(0),
          Finish(1), Due(0), Due(1), NotDue(2)}},
        {"nothing but the clock moves a start: a finish without a start changes nothing",
         1,
         {Start(0), Finish(0), Advance(seconds(4)), Finish(0), Wait(seconds(6))}},
    };
    // A fresh clock and schedule for each case, so no lane state or time carries from one case
    // into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        PollSchedule schedule;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            const Step& s = c.steps[i];
            switch (s.kind) {
                case Step::Kind::Advance:
                    clock.Advance(s.by);
                    break;
                case Step::Kind::Start:
                    // A start is only taken when the lane is due; if it is not, ASSERT_TRUE leaves
                    // the whole test, so later cases do not run either.
                    ASSERT_TRUE(schedule.Due(s.lane, clock.Now()));
                    schedule.Started(s.lane, clock.Now());
                    EXPECT_TRUE(schedule.Running(s.lane));
                    // The next start counts from this start, not from the finish: a start at 0
                    // with a finish at 3 s leaves a 7 s wait in the ten-second case.
                    EXPECT_EQ(schedule.NextStart(s.lane), clock.Now() + PollSchedule::kPeriod);
                    break;
                case Step::Kind::Finish:
                    schedule.Finished(s.lane);
                    break;
                case Step::Kind::ExpectDue:
                    EXPECT_TRUE(schedule.Due(s.lane, clock.Now()));
                    break;
                case Step::Kind::ExpectIdle:
                    EXPECT_FALSE(schedule.Due(s.lane, clock.Now()));
                    break;
                case Step::Kind::ExpectWait:
                    // The wait is computed over the first c.lanes lanes only; nullopt means every
                    // one of them is still running, as after 14 s with lane 0 unfinished.
                    EXPECT_EQ(schedule.UntilNextDue(clock.Now(), c.lanes), s.wait);
                    break;
            }
        }
    }
}

}  // namespace
}  // namespace od
