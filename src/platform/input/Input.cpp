/*
 * Folds touches, a key and a pad button into one touch count per frame, with the mouse kept apart.
 */
#include "platform/input/Input.hpp"

#include <memory>

namespace platform {

Input& Input::Of(Scene& scene) {
    if (Input* in = scene.Find<Input>()) return *in;
    return scene.Adopt(std::make_unique<Input>());
}

void Input::SetTouchCount(int n) {
    if (n < 0) n = 0;
    if (n > touches_) pressLatched_ = true;
    touches_ = n;
}

void Input::SetMouseHeld(bool held) {
    if (held && !mouse_) mouseLatched_ = true;
    mouse_ = held;
}

void Input::SetKeyHeld(bool held) {
    if (held && !keyHeld_) pressLatched_ = true;
    keyHeld_ = held;
}

void Input::SetPadHeld(bool held) {
    if (held && !padHeld_) pressLatched_ = true;
    padHeld_ = held;
}

// A press and release between two frames leaves now at 0 but pressLatched_ set, so this frame
// counts 1 touch; with the latch cleared, the next counts 0.
void Input::BeginFrame() {
    int now = touches_ + (keyHeld_ ? 1 : 0) + (padHeld_ ? 1 : 0);
    touchesThisFrame_ = now > 0 ? now : (pressLatched_ ? 1 : 0);
    mouseThisFrame_ = mouse_ || mouseLatched_;
    pressLatched_ = false;
    mouseLatched_ = false;
}

}  // namespace platform
