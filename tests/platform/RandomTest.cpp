#include <gtest/gtest.h>

#include <climits>
#include <set>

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

}  // namespace
