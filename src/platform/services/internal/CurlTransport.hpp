#pragma once

// The engine's own: only its sources (built with GULPO_ENGINE_INTERNAL) may include this header.
#ifndef GULPO_ENGINE_INTERNAL
#error "an engine-internal header, included from outside src/platform/"
#endif

#include "platform/services/Leaderboard.hpp"

namespace platform {

// The desktop's way to the leaderboard service: HTTP on libcurl, one request at a time on the
// calling (worker) thread, answered before it returns.
class CurlTransport {
  public:
    static Leaderboard::Transport Make();
    static Leaderboard::Http Perform(const Leaderboard::Call& call);
};

}  // namespace platform
