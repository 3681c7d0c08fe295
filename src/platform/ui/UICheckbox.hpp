#pragma once

#include <functional>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/Math.hpp"
#include "platform/render/Sprite.hpp"

namespace platform {

// An on/off box of the UI canvas. A click flips it and calls its handlers.
class UICheckbox : public Behaviour<UICheckbox> {
  public:
    bool isOn = true;
    bool interactable = true;
    // A controller's focus may land on it (off for a control that has its own button, such as an
    // in-game pause control).
    bool navigable = true;
    // Drawn with a focus ring; set by UIFocus.
    bool focused = false;
    Vec2 size{80, 80};
    // Drawn over the box (size × scale) while on. Without it and without children, the UI renderer
    // draws a plain box with a tick.
    SpriteRef tick;
    std::vector<std::function<void()>> onValueChanged;

    // Flips the box and runs the handlers when it can be pressed now; true when it did.
    bool Click();
};

}  // namespace platform
