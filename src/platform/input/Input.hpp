#pragma once

#include "platform/core/Scene.hpp"

namespace platform {

// Touch state as the game sees it: touches on the screen, the primary mouse button, and keys and a
// game controller's button that stand in for a finger on desktop. A press released within one frame still counts in that frame.
class Input : public FrameSystem {
  public:
    // The scene's input, made on first use.
    static Input& Of(Scene& scene);

    void SetTouchCount(int n);
    void SetMouseHeld(bool held);
    void SetKeyHeld(bool held);
    void SetPadHeld(bool held);

    int touchCount() const { return touchesThisFrame_; }
    bool mouseHeld() const { return mouseThisFrame_; }
    // At least one touch or the primary button held, in this frame.
    bool IsTouching() const { return touchesThisFrame_ > 0 || mouseThisFrame_; }

    // Called once at the start of each frame: latches the frame's state.
    void BeginFrame();
    void LatchInput() override { BeginFrame(); }
    // Replaces the state latched for the current frame (a recorded run resumed mid-frame).
    void LatchThisFrame(bool touching) {
        touchesThisFrame_ = touching ? 1 : 0;
        mouseThisFrame_ = false;
    }

  private:
    int touches_ = 0;
    bool keyHeld_ = false;
    bool padHeld_ = false;
    bool mouse_ = false;
    bool pressLatched_ = false;
    bool mouseLatched_ = false;
    int touchesThisFrame_ = 0;
    bool mouseThisFrame_ = false;
};

}  // namespace platform
