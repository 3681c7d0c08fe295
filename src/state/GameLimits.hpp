#pragma once

#include <climits>

namespace gulpo {

// Gulpo's HP at the start of a run, before a high-score skin raises it.
inline constexpr int kBaseMaxHp = 30;
// The score of the first level-up, then the ones each band of scores moves it to.
inline constexpr int kFirstLevelUp = 5;
inline constexpr int kLevelUps[] = {25001, 35001, 50001, 75001, 100001, 125001, 150001, INT_MAX};

}  // namespace gulpo
