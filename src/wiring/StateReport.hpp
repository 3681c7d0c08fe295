#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace platform {
class Scene;
}

namespace gulpo {

// The whole observable game state as one JSON object, for scripts and tests.
class StateReport {
  public:
    static nlohmann::ordered_json Build(platform::Scene& scene);
    // A value as one line of the state's layout (the state itself, a script's result, the prefs).
    static std::string Line(const nlohmann::ordered_json& j);

  private:
    static void AddTransitionAndServices(platform::Scene& scene, nlohmann::ordered_json& state);
};

}  // namespace gulpo
