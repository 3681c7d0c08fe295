#pragma once

#include <functional>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/Math.hpp"

namespace platform {

// A clickable area of the UI canvas (size in canvas units around its object's position). A click
// on an interactable button that is active in the hierarchy calls its handlers in order.
class UIButton : public Behaviour<UIButton> {
  public:
    // Off: drawn dimmed, and a press runs onRefused (which says why nothing happens) instead.
    bool interactable = true;
    // A controller's focus may land on it (off for a control that has its own button, such as an
    // in-game pause control).
    bool navigable = true;
    // Drawn with a focus ring; set by UIFocus.
    bool focused = false;
    Vec2 size{200, 100};
    std::vector<std::function<void()>> onClick;
    std::vector<std::function<void()>> onRefused;

    // Runs onClick when the button can be pressed now, onRefused when it is shown but not
    // interactable; true when handlers ran.
    bool Click();
    // A press here would run a handler now (onClick, or onRefused while not interactable).
    bool Answers() const { return !(interactable ? onClick : onRefused).empty(); }
};

}  // namespace platform
