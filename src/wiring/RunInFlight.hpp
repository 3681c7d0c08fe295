#pragma once

#include "platform/core/Component.hpp"

namespace gulpo {

// The run-in after "tap to play": Gulpo zig-zags across the empty sky the camera looks at while
// the world is made ready, then the run starts.
class RunInFlight : public platform::Behaviour<RunInFlight> {
  public:
    static constexpr float kLength = 1.2f;

    void Update() override;

  private:
    float elapsed = 0;
    bool running = false;
};

}  // namespace gulpo
