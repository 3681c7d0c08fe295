#pragma once

#include "platform/core/Math.hpp"

namespace gulpo {

// The floating objects' motion: cover a share of the remaining distance, clamped so a large share
// lands exactly on the target.
inline platform::Vec3 EaseTowards(platform::Vec3 p, platform::Vec3 target, float share) {
    float k = platform::Clamp01(share);
    return p + (target - p) * k;
}

}  // namespace gulpo
