#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/core/Json.hpp"
#include "scene/ScriptValue.hpp"

namespace platform {
class Scene;
}

namespace gulpo {

// The operations a script may call by "Component.Operation", and the game-state values it may set.
class Operations {
  public:
    struct Result {
        bool ok = true;
        std::string error;                    // why the call was refused (bad arguments, unknown name)
        std::optional<platform::Json> value;  // printed as {"result": VALUE} when present
    };
    using Fn = std::function<Result(const ScriptArgs&)>;

    explicit Operations(platform::Scene& scene);

    Result Call(const std::string& name, const ScriptArgs& args) const;
    // Sets a named game-state value; returns an error text, empty on success.
    std::string Set(const std::string& name, const ScriptValue& value) const;
    bool Has(const std::string& name) const { return calls_.count(name) != 0; }

  private:
    void Add(const std::string& name, Fn fn) { calls_[name] = std::move(fn); }
    void AddCore();
    void AddPlayer();
    // The screens and their controls.
    void AddScreens();
    void AddEventsAndCues();
    void AddShopAndWheel();
    void AddWorld();
    // The opening transition, the adverts, the reminder and vibration.
    void AddTransitionAndServices();
    void AddSettings();

    platform::Scene& scene_;
    std::map<std::string, Fn> calls_;
};

}  // namespace gulpo
