#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Math.hpp"
#include "platform/core/Scene.hpp"
#include "platform/input/Key.hpp"

namespace platform {

class UIFocus;

// The keyboard on the UI canvas: the arrow keys show the focus ring and move it, Enter and Space
// press the focused control. A key it takes is for the UI, not for flying; with nothing to reach
// (in a run) the arrows and Space stay the game's. The ring goes again when the mouse or a
// finger is used. Presses run at the input step of the next frame, as clicks do.
class UIKeys : public FrameSystem {
  public:
    using Key = platform::Key;

    UIKeys(Scene& scene, UIFocus& focus);
    ~UIKeys() override;
    UIKeys(const UIKeys&) = delete;
    UIKeys& operator=(const UIKeys&) = delete;

    // For the window's event pump: true when the UI takes the key.
    bool Press(Key key);
    // The mouse or a finger went down: the pointer is the player's again.
    void PointerUsed();

    void BeforeInput() override;
    void OnInput() override;

  private:
    Scene& scene_;
    UIFocus& focus_;
    std::vector<Key> pending_;
};

}  // namespace platform
