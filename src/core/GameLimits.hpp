#pragma once

namespace gulpo {

// Gulpo's HP at the start of a run, before a high-score skin raises it.
inline constexpr int kBaseMaxHp = 30;

}  // namespace gulpo
