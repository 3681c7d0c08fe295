#pragma once

#include <memory>

namespace platform {

class Physics;

// A copy of a scene's physics world at one moment: the same bodies and shapes in a world of their
// own, with nothing of the game around them (no syncing, no trigger delivery). Stepping it tells
// what the world costs alone; the benchmark compares the game's frames with it.
class BareWorld {
  public:
    explicit BareWorld(const Physics& from);
    ~BareWorld();
    BareWorld(const BareWorld&) = delete;
    BareWorld& operator=(const BareWorld&) = delete;

    // One fixed step, with the scene's step length and solver iterations.
    void Step();
    int bodyCount() const;

  private:
    struct World;  // internal/Box2D.hpp
    std::unique_ptr<World> world_;
};

}  // namespace platform
