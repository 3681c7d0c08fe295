/*
 * Checks a seeded random generator from two sides. Natural draws must stay inside their range,
 * reach both ends of an integer range and repeat for equal seeds. Scripted draws must follow a
 * given list of steps and then hand back to the natural sequence.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

#include "platform/core/Random.hpp"

namespace {

TEST(RandomTest, IntegerRangesIncludeBothEnds) {
    platform::Random r(3);
    struct Case {
        int a, b;
    } cases[] = {{1, 3}, {0, 0}, {-2, 2}, {5, 4}, {INT_MIN, INT_MIN + 1}, {INT_MAX - 1, INT_MAX}};
    for (auto c : cases) {
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            int v = r.Range(c.a, c.b);
            EXPECT_GE(v, std::min(c.a, c.b));
            EXPECT_LE(v, std::max(c.a, c.b));
            seen.insert(v);
        }
        // With at most five values in a range, 2000 draws are all but certain to hit each one, so
        // the set's size must equal the range's: -2..2 gives 5, and the reversed 5..4 gives 2.
        EXPECT_EQ(int64_t(seen.size()), int64_t(std::max(c.a, c.b)) - std::min(c.a, c.b) + 1)
            << c.a << ".." << c.b;
    }
}

TEST(RandomTest, FloatRangeStaysInsideAndSameSeedRepeats) {
    platform::Random a(11), b(11);
    for (int i = 0; i < 10000; ++i) {
        float v = a.Range(0.5f, 1.0f);
        EXPECT_GE(v, 0.5f);
        EXPECT_LE(v, 1.0f);
        EXPECT_EQ(v, b.Range(0.5f, 1.0f));
    }
    EXPECT_EQ(a.Range(2.0f, 2.0f), 2.0f);
}

// Scripted draws take their steps from the range's low end, stop at its top, record each range's
// size, and leave the generator's own sequence untouched.
TEST(RandomTest, ScriptedDrawsWalkARangeAndLeaveTheGeneratorAlone) {
    platform::Random scripted(5), plain(5);
    scripted.Script({0, 4, 5, 9, 0, platform::Random::kFloatSteps, 3});
    EXPECT_EQ(scripted.Range(3, 7), 3);
    EXPECT_EQ(scripted.Range(3, 7), 7);
    EXPECT_EQ(scripted.Range(7, 3), 7) << "past the top gives the top";
    EXPECT_EQ(scripted.Range(INT_MAX - 1, INT_MAX), INT_MAX);
    EXPECT_EQ(scripted.Range(0.5f, 1.0f), 0.5f);
    EXPECT_EQ(scripted.Range(0.5f, 1.0f), 1.0f);
    EXPECT_EQ(scripted.Index(10), 3);
    EXPECT_FALSE(scripted.Scripted());
    // A span counts both ends: 3..7 has 5 values, reversed or not, and Index(10) has 10.
    EXPECT_EQ(scripted.ScriptedSpans(),
              (std::vector<uint64_t>{5, 5, 5, 2, platform::Random::kFloatSteps + 1, platform::Random::kFloatSteps + 1, 10}));
    for (int i = 0; i < 100; ++i) EXPECT_EQ(scripted.Range(1, 1000), plain.Range(1, 1000));
}

}  // namespace
