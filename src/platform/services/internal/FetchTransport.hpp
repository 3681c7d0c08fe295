#pragma once

// The engine's own: only its sources (built with GULPO_ENGINE_INTERNAL) may include this header.
#ifndef GULPO_ENGINE_INTERNAL
#error "an engine-internal header, included from outside src/platform/"
#endif

#include <functional>

#include "platform/services/Leaderboard.hpp"

namespace platform {

// The browser's way to the leaderboard service: the page's fetch. A request returns at once and
// is answered later, on the page's thread, between frames; the answer's body is read only up to
// the client's limit.
class FetchTransport {
  public:
    static Leaderboard::Transport Make();
    // Calls changed on the page's online and offline events until Unwatch; returns whether the
    // page is online now.
    static bool WatchNetwork(const void* owner, std::function<void(bool up)> changed);
    static void Unwatch(const void* owner);
};

}  // namespace platform
