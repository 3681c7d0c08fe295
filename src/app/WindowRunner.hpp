#pragma once

namespace gulpo {

class GameSession;

// The game in a resizable window at 60 frames per second until it is closed.
class WindowRunner {
  public:
    explicit WindowRunner(GameSession& session) : session_(session) {}
    int Run();

  private:
    GameSession& session_;
};

}  // namespace gulpo
