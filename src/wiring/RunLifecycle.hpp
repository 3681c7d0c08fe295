#pragma once

namespace gulpo {

class TheGameManager;

// A run's life in one place: what the start, a pause, the way home, a spent life, the end and the
// doubled score do to the rest of the game, joined to the game state's hooks (state/RunHooks).
class RunLifecycle {
  public:
    static void Wire(TheGameManager& gm);
};

}  // namespace gulpo
