#pragma once

#include "platform/core/Json.hpp"

namespace platform {
class Scene;
}

namespace gulpo {

// The whole observable game state as one JSON object, for scripts and tests.
class StateReport {
  public:
    static platform::Json Build(platform::Scene& scene);

  private:
    static void AddTransitionAndServices(platform::Scene& scene, platform::Json& state);
};

}  // namespace gulpo
