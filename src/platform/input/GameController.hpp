#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/Math.hpp"
#include "platform/core/Scene.hpp"

namespace platform {

struct DeviceEvent;

// Game controllers through SDL's game controller interface (in the browser, its gamepads): every
// controller plugged in is opened, before the start or at any time after. The south button (A) is
// a finger held on the screen, except while the UI has a reachable control: then it presses the
// focused one (the UI's focus, reached through the focus callbacks the wiring connects). The d-pad
// and the left stick move the focus; Start calls onStart. Takes part in the
// frame as a system: events are handled at the start of the input step, so they count in that frame.
class GameController : public FrameSystem {
  public:
    // Stick travel (of 32767) that counts as a push, and the travel it must fall back under
    // before the next push counts.
    static constexpr int kStickPush = 16000;
    static constexpr int kStickRelease = 8000;

    explicit GameController(Scene& scene);
    ~GameController() override;
    GameController(const GameController&) = delete;
    GameController& operator=(const GameController&) = delete;

    // Starts SDL's game controller support and opens the controllers already plugged in; false
    // with one error line when SDL cannot.
    bool Open();
    void Close();

    // For a window's event pump: takes a controller event for the next input step; true when it
    // was one. Without a window the input step reads SDL's queue itself.
    bool HandleEvent(const DeviceEvent& e);
    // Lets go of every held button, as when the window loses the focus.
    void ReleaseAll();
    int connected() const;

    void BeforeInput() override;

    // The UI focus: shown while controllers are plugged in; a press of the focused control (false
    // when nothing is focused: A is then a finger); a move in a direction (y up). Unset, nothing
    // is focused.
    std::function<void(bool shown)> onFocusShown;
    std::function<bool()> onFocusPress;
    std::function<void(Vec2 direction)> onFocusMove;
    // Start pressed on any controller.
    std::function<void()> onStart;
    // A controller was unplugged (the game pauses a run, as when the window loses the focus).
    std::function<void()> onUnplugged;

  private:
    struct Pad;  // an open controller, SDL's side kept in the source file
    void Handle(const DeviceEvent& event);
    void Add(int deviceIndex);
    void Remove(int32_t id);
    Pad* Find(int32_t id);
    void South(Pad& pad, bool down);
    void Stick(int& last, int value, bool horizontal);
    void UpdateFinger();

    void ShowFocus(bool shown);
    void MoveFocus(Vec2 direction);

    Scene& scene_;
    bool open_ = false;
    std::vector<Pad> pads_;
    std::vector<DeviceEvent> pending_;
};

}  // namespace platform
