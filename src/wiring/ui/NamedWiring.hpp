#pragma once

#include <functional>
#include <string>

#include "platform/core/GameObject.hpp"
#include "platform/core/Ref.hpp"

namespace platform {
class Scene;
}

namespace gulpo {

// Finds the canvas's objects by name for a wiring step and says so when one is not there (see
// UiNames.hpp): every miss is one error line with the name and what it was wired for.
class NamedWiring {
  public:
    explicit NamedWiring(platform::Scene& scene) : scene_(scene) {}

    // The object of that name, or an empty handle (and an error line).
    platform::Ref<platform::GameObject> Find(const std::string& name, const std::string& purpose);
    // Adds `fn` to the click handlers of the button of that name.
    void OnClick(const std::string& name, const std::string& purpose, std::function<void()> fn);
    // The same for an object already in hand (a screen-object entry); `name` is for the log.
    void OnClick(platform::GameObject* object, const std::string& name, const std::string& purpose,
                 std::function<void()> fn);
    // Adds `fn` to what a press does while the button is not interactable: it says why.
    void OnRefused(platform::GameObject* object, const std::string& name, const std::string& purpose,
                   std::function<void()> fn);
    // Both: for a handler that itself says why it refuses (the shop's "Fali Para Rodjak!"), so the
    // button may be dimmed while it would refuse. Returns the object (to keep), or an empty handle.
    platform::Ref<platform::GameObject> OnAnyPress(const std::string& name, const std::string& purpose,
                                                   std::function<void()> fn);
    // Adds `fn` to the change handlers of a checkbox.
    void OnChange(platform::GameObject* object, const std::string& name, const std::string& purpose,
                  std::function<void()> fn);

  private:
    platform::Scene& scene_;
};

}  // namespace gulpo
