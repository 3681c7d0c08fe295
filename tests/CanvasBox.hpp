#pragma once

#include <ostream>

#include "platform/core/Math.hpp"

namespace gulpo::test {

// A rectangle on the UI canvas, in canvas units, as the screen tests measure what is drawn.
struct Box {
    platform::Vec2 min, max;
    bool Overlaps(const Box& o) const {
        return min.x < o.max.x && max.x > o.min.x && min.y < o.max.y && max.y > o.min.y;
    }
    // Inside o, each edge allowed that many units past o's.
    bool Inside(const Box& o, float slack = 0) const {
        return min.x >= o.min.x - slack && max.x <= o.max.x + slack && min.y >= o.min.y - slack &&
               max.y <= o.max.y + slack;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "[" << b.min.x << "," << b.min.y << " .. " << b.max.x << "," << b.max.y << "]";
}

}  // namespace gulpo::test
