#include "platform/core/Random.hpp"

#include <algorithm>
#include <utility>

namespace platform {

int Random::Range(int a, int b) {
    if (a > b) std::swap(a, b);
    // Drawn in 64 bits so that the full int span cannot overflow.
    uint64_t span = uint64_t(int64_t(b) - int64_t(a)) + 1;
    if (!script_.empty()) return int(int64_t(a) + int64_t(NextScripted(span)));
    uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t r;
    do r = engine_();
    while (r >= limit);
    return int(int64_t(a) + int64_t(r % span));
}

float Random::Range(float a, float b) {
    // 2^24 + 1 equally spaced steps, so a and b themselves are reachable.
    constexpr uint64_t kSteps = kFloatSteps;
    uint64_t r = script_.empty() ? engine_() % (kSteps + 1) : NextScripted(kSteps + 1);
    float t = float(double(r) / double(kSteps));
    if (r == kSteps) return b;
    return a + (b - a) * t;
}

void Random::Script(std::vector<uint64_t> steps) {
    script_.assign(steps.begin(), steps.end());
    spans_.clear();
}

uint64_t Random::NextScripted(uint64_t span) {
    uint64_t step = std::min(script_.front(), span - 1);
    script_.pop_front();
    spans_.push_back(span);
    return step;
}

}  // namespace platform
