#pragma once

#include <string_view>

namespace leaderboard {

// The service's log: timestamped lines on standard error. Never a token, a body or a record.
class ServerLog {
  public:
    static void Line(std::string_view text);
    static void SetQuiet(bool quiet);
};

}  // namespace leaderboard
