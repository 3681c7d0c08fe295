#pragma once

#include <iosfwd>

namespace leaderboard {

// The child side of verification: reads one run record on standard input, plays it again with
// the game library (no window, no sound) and prints how it ended as one line of JSON.
class ReplayWorker {
  public:
    static int Main(std::istream& in, std::ostream& out);
};

}  // namespace leaderboard
