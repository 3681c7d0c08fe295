#include "platform/core/StepClock.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::StepClock;

// Steps per refresh over a run of refreshes with the given intervals (seconds, repeated).
std::vector<int> Refresh(StepClock& clock, const std::vector<double>& intervals, int refreshes) {
    std::vector<int> steps;
    for (int i = 0; i < refreshes; ++i)
        steps.push_back(clock.Advance(intervals[size_t(i) % intervals.size()]));
    return steps;
}
int Sum(const std::vector<int>& v) {
    int n = 0;
    for (int x : v) n += x;
    return n;
}

TEST(StepClockTest, SixtyStepsASecondOnAnyRefreshRate) {
    struct Case {
        double hz;
        int minPerRefresh, maxPerRefresh;
    };
    for (Case c : {Case{30, 2, 2}, Case{60, 1, 1}, Case{90, 0, 1}, Case{120, 0, 1}, Case{144, 0, 1}}) {
        StepClock clock;
        int refreshes = int(c.hz * 10);
        auto steps = Refresh(clock, {1.0 / c.hz}, refreshes);
        EXPECT_NEAR(Sum(steps), 600, 1) << c.hz << " Hz";
        for (int s : steps) {
            EXPECT_GE(s, c.minPerRefresh) << c.hz << " Hz";
            EXPECT_LE(s, c.maxPerRefresh) << c.hz << " Hz";
        }
    }
    // 120 Hz: exactly every other refresh steps.
    StepClock clock;
    auto steps = Refresh(clock, {1.0 / 120}, 8);
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1}));
}

TEST(StepClockTest, AJitteringSixtyHertzDisplayStepsOncePerRefresh) {
    StepClock clock;
    // Callbacks up to three milliseconds early or late, the rate still 60 Hz on average.
    auto steps = Refresh(clock,
                         {1.0 / 60 + 0.003, 1.0 / 60 - 0.003, 1.0 / 60 - 0.001, 1.0 / 60 + 0.001,
                          1.0 / 60 - 0.0025, 1.0 / 60 + 0.0025},
                         600);
    for (int s : steps) EXPECT_EQ(s, 1);
    EXPECT_EQ(Sum(steps), 600);
}

TEST(StepClockTest, AStallIsDroppedNotRacedThrough) {
    StepClock clock(1.0 / 60, 4);
    EXPECT_EQ(clock.Advance(1.0 / 60), 1);
    // A tab in the background for ten seconds: at most four steps, then on as before.
    EXPECT_EQ(clock.Advance(10.0), 4);
    EXPECT_EQ(clock.pending(), 0);
    EXPECT_EQ(clock.Advance(1.0 / 60), 1);
    // Refreshes at 20 Hz are still caught up fully (three steps each).
    EXPECT_EQ(clock.Advance(0.05), 3);
    // Nonsense time (a clock going back) runs nothing.
    EXPECT_EQ(clock.Advance(-1.0), 0);
    EXPECT_EQ(clock.Advance(0.0), 0);
}

}  // namespace
