#pragma once

#include <vector>

#include "platform/core/Math.hpp"
#include "platform/core/Scene.hpp"

namespace platform {

class Component;

// Presses on the UI canvas: the topmost control (the last drawn UIButton or UICheckbox active in
// the hierarchy) whose rect (size × scale, turned with its object, around its position) holds the
// point takes it. A control that is not interactable still takes the press, as it lies visibly on
// top: it runs the control's refusal (UIButton::onRefused), if it has one, and nothing else. Takes part in the frame as a system (registered on construction).
class UIInput : public FrameSystem {
  public:
    explicit UIInput(Scene& scene);
    ~UIInput() override;
    UIInput(const UIInput&) = delete;
    UIInput& operator=(const UIInput&) = delete;

    // Clicks the topmost control under the canvas point now; true when one ran its handlers.
    bool Click(Vec2 canvasPoint);
    // True when a control lies under the point: such a press is for the UI, not for flying.
    bool Hit(Vec2 canvasPoint) const;
    // For the window's event pump: answers Hit now and clicks at the input step of the next frame.
    bool Press(Vec2 canvasPoint);

    void OnInput() override;

  private:
    Component* TopmostAt(Vec2 canvasPoint) const;

    Scene& scene_;
    std::vector<Vec2> pending_;
};

}  // namespace platform
