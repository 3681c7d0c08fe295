#pragma once

#include <vector>

#include "platform/core/Math.hpp"
#include "platform/core/Ref.hpp"

namespace platform {

class Component;
class Scene;

// The control of the UI canvas that a game controller or the keyboard works: one button or checkbox
// among those a press could reach now. A control is reachable when it is active, navigable, has a
// handler for a press now (its refusal while it is not interactable), and is the topmost control
// at its own centre (so everything under an open panel is out). Works over whatever the canvas
// holds; nothing is registered.
class UIFocus {
  public:
    explicit UIFocus(Scene& scene) : scene_(scene) {}
    ~UIFocus();
    UIFocus(const UIFocus&) = delete;
    UIFocus& operator=(const UIFocus&) = delete;

    // While shown, a reachable control is always focused (the first in drawing order when the
    // focused one goes out of reach) and drawn with its ring; hidden, nothing is focused. Shown
    // while game controllers are plugged in (SetShown) or the keyboard moves it (SetKeysShown:
    // from an arrow key until the mouse or a finger is used again).
    void SetShown(bool shown);
    void SetKeysShown(bool shown);
    bool shown() const { return shown_; }
    // Keeps the focus on a reachable control; call once per frame while shown.
    void Refresh();
    // To the nearest reachable control in that direction (y up); true when the focus moved.
    bool Move(Vec2 direction);
    // Presses the focused control as a click does; false when nothing reachable is focused.
    bool Press();
    // The focused control (a UIButton or a UICheckbox), or null.
    Component* focused() const;
    // True when some control is reachable now.
    bool AnyReachable() const { return !Reachable().empty(); }

  private:
    struct Candidate {
        Component* control;
        Vec2 centre;
    };
    std::vector<Candidate> Reachable() const;
    void Focus(Component* control);

    Scene& scene_;
    void Apply();

    bool padsShown_ = false;
    bool keysShown_ = false;
    bool shown_ = false;
    Ref<Component> focused_;
};

}  // namespace platform
