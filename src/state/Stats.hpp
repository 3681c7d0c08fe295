/*
 * Holds one mutable static integer that all including source files share.
 */
#pragma once

namespace gulpo {

struct Stats {
    static inline int TotalHighScore = 10000;
};

}  // namespace gulpo
