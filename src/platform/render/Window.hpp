#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/input/Key.hpp"
#include "platform/render/RenderHandles.hpp"

namespace platform {

class Input;
struct DeviceEvent;

// The desktop window: a resizable window with its renderer, the event pump that feeds Input,
// and the 60 frames per second pacing.
class Window {
  public:
    static constexpr int kFramesPerSecond = 60;

    // What the game asks of its window; sizes in window points.
    struct Config {
        std::string title;
        int width = 0, height = 0;        // the first size
        int minWidth = 0, minHeight = 0;  // the smallest it may be resized to (0: no limit)
    };

    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Starts SDL's video, opens the window and an accelerated renderer (software if that fails),
    // without vsync. False and one error line on failure.
    bool Open(const Config& config);
    void Close();

    // A message in a small window of its own, before or without the game's window; false when no
    // window can be shown (the caller then prints it).
    static bool ShowMessage(const char* title, const std::string& text);

    DrawTarget* renderer() const { return renderer_; }
    // The SDL renderer's name ("opengl", "software", ...); empty before Open.
    std::string rendererName() const;
    // Sets the window's size in window points, the drawing view following; false when it had
    // that size already.
    bool Resize(int width, int height);

    // Handles every pending event; false when the window was asked to close.
    bool PumpEvents(Input& input);
    void Present();
    void ToggleFullscreen();
    // Fills the screen (the desktop's size, no mode change) or goes back to the window.
    void SetFullscreen(bool on);
    bool fullscreen() const;
    // Sleeps until the next 1/60 s tick; after a stall of more than 1/4 s it resyncs instead.
    void WaitForNextFrame();

    // Key presses (not repeats); true when the key was taken (by the UI, say), which then does
    // not count as Space or Up held for flying.
    std::function<bool(Key)> onKeyDown;
    std::function<void()> onFocusLost;
    // Primary button or first finger pressed, in output pixels; true when the UI took the press,
    // which then does not count as a finger for flying.
    std::function<bool(int x, int y)> onClick;
    // Every other event (game controllers', for one).
    std::function<void(const DeviceEvent&)> onDeviceEvent;

  private:
    PixelPoint ToOutputPixels(float windowX, float windowY) const;
    void ReleaseAll(Input& input);

    WindowHandle* window_ = nullptr;
    DrawTarget* renderer_ = nullptr;
    bool videoStarted_ = false;
    std::vector<int64_t> fingers_;  // the touch fingers down, by id
    bool spaceHeld_ = false;
    bool upHeld_ = false;
    uint64_t paceStart_ = 0;
    uint64_t paceFrames_ = 0;
};

}  // namespace platform
