#include "platform/core/StepClock.hpp"

#include <cmath>

namespace platform {

int StepClock::Advance(double elapsedSeconds) {
    if (!(elapsedSeconds > 0)) return 0;
    // Within a quarter of a step counts as a whole step; the error is carried, not lost, so the
    // long-run rate stays exact.
    const double tolerance = step_ / 4;
    pending_ += elapsedSeconds;
    int steps = int(std::floor((pending_ + tolerance) / step_));
    if (steps > maxSteps_) {
        pending_ = 0;
        return maxSteps_;
    }
    pending_ -= steps * step_;
    return steps;
}

}  // namespace platform
