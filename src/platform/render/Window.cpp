#include "platform/render/Window.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <string>

#include "platform/core/Log.hpp"
#include "platform/input/Input.hpp"
#include "platform/input/internal/DeviceEvent.hpp"
#include "platform/render/internal/SdlHandles.hpp"

#if !defined(__EMSCRIPTEN__) && !defined(__ANDROID__)
#include <SDL_syswm.h>
#endif

namespace platform {

namespace {
Key KeyOf(SDL_Keycode keycode) {
    switch (keycode) {
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Enter;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_F11:
            return Key::FullScreen;
        default:
            return Key::Other;
    }
}

#if !defined(__EMSCRIPTEN__) && !defined(__ANDROID__)
// A variable set to anything but nothing, 0, false or no.
bool EnvironmentSays(const char* name) {
    const char* v = std::getenv(name);
    return v && *v && std::strcmp(v, "0") != 0 && SDL_strcasecmp(v, "false") != 0 && SDL_strcasecmp(v, "no") != 0;
}
#endif

// Whether this window's OpenGL would be drawn by the processor (Mesa's llvmpipe or softpipe): then
// SDL's own software renderer draws the same frames without the GL driver's code and memory
// (about 100 MB). Asked without loading GL, whose code once loaded stays in the process: Mesa
// is told to draw in software, or the window is on an X server that can hand no GPU to its
// clients (no DRI3 or DRI2, nor NVIDIA's own GLX), as Xvfb, VNC servers and forwarded displays.
bool GlDrawsOnProcessor(SDL_Window* window) {
#if defined(__EMSCRIPTEN__) || defined(__ANDROID__)
    (void)window;
    return false;
#else
    if (EnvironmentSays("LIBGL_ALWAYS_SOFTWARE")) return true;
    if (const char* gallium = std::getenv("GALLIUM_DRIVER"))
        for (const char* cpu : {"llvmpipe", "softpipe", "swr"})
            if (SDL_strcasecmp(gallium, cpu) == 0) return true;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11 || !wm.info.x11.display) return false;
    // SDL has libX11 loaded already; this only takes another reference to it.
    void* x11 = SDL_LoadObject("libX11.so.6");
    if (!x11) return false;
    using QueryExtension = int (*)(Display*, const char*, int*, int*, int*);
    auto query = reinterpret_cast<QueryExtension>(SDL_LoadFunction(x11, "XQueryExtension"));
    bool gpu = !query;  // unknown: as before, GL
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
        int opcode = 0, event = 0, error = 0;
        if (query && query(wm.info.x11.display, extension, &opcode, &event, &error)) gpu = true;
    }
    SDL_UnloadObject(x11);
    return !gpu;
#else
    (void)window;
    return false;
#endif
#endif
}

}  // namespace

Window::~Window() {
    Close();
}

bool Window::Open(const Config& config) {
    Close();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Error(std::string("Cannot start the video system: ") + SDL_GetError());
        return false;
    }
    videoStarted_ = true;
    SDL_Window* window =
        SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width,
                         config.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    window_ = ToHandle(window);
    if (!window) {
        Log::Error(std::string("Cannot open the window: ") + SDL_GetError());
        Close();
        return false;
    }
    if (config.minWidth > 0 && config.minHeight > 0)
        SDL_SetWindowMinimumSize(ToSdl(window_), config.minWidth, config.minHeight);
#ifdef __EMSCRIPTEN__
    // The page's refreshes pace the browser's loop: without vsync SDL runs it on a timer, two to
    // four times a refresh, waking a phone for nothing and drawing frames it never shows.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "1");
#else
    // The game paces itself; vsync would tie the frame rate to the display's.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
#endif
    // SDL_RENDER_DRIVER (opengl, software, ...) chooses the renderer; without it a window whose
    // GL has no GPU behind it is drawn by SDL's software renderer.
    const char* forced = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    bool software = forced && *forced ? SDL_strcasecmp(forced, "software") == 0 : GlDrawsOnProcessor(window);
    // The software renderer's frames go to the window as they are (X11 shared memory): shown through
    // a GL texture instead, they would load the GL driver all the same.
    if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Renderer* renderer = software ? nullptr : SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    renderer_ = ToHandle(renderer);
    if (!renderer) {
        Log::Error(std::string("Cannot create a renderer: ") + SDL_GetError());
        Close();
        return false;
    }
    std::string name = rendererName();
    Log::Info("Drawing with the " + (name.empty() ? std::string("unknown") : name) + " renderer" +
              (software && !(forced && *forced) ? " (this display's OpenGL has no GPU behind it)" : ""));
    paceStart_ = 0;
    return true;
}

std::string Window::rendererName() const {
    SDL_RendererInfo info{};
    if (!ToSdl(renderer_) || SDL_GetRendererInfo(ToSdl(renderer_), &info) != 0 || !info.name) return "";
    return info.name;
}

bool Window::Resize(int width, int height) {
    int w = 0, h = 0;
    SDL_GetWindowSize(ToSdl(window_), &w, &h);
    if (w == width && h == height) return false;
    SDL_SetWindowSize(ToSdl(window_), width, height);
    SDL_RenderSetViewport(ToSdl(renderer_), nullptr);
    return true;
}

bool Window::ShowMessage(const char* title, const std::string& text) {
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title, text.c_str(), nullptr) == 0;
}

void Window::Close() {
    if (ToSdl(renderer_)) SDL_DestroyRenderer(ToSdl(renderer_));
    if (ToSdl(window_)) SDL_DestroyWindow(ToSdl(window_));
    renderer_ = nullptr;
    window_ = nullptr;
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted_ = false;
    fingers_.clear();
    spaceHeld_ = upHeld_ = false;
}

PixelPoint Window::ToOutputPixels(float windowX, float windowY) const {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(ToSdl(window_), &ww, &wh);
    if (ToSdl(renderer_)) SDL_GetRendererOutputSize(ToSdl(renderer_), &ow, &oh);
    if (ww <= 0 || wh <= 0 || ow <= 0 || oh <= 0) return {int(windowX), int(windowY)};
    // Window and output sizes differ on high-density displays.
    return {int(windowX * float(ow) / float(ww)), int(windowY * float(oh) / float(wh))};
}

void Window::ReleaseAll(Input& input) {
    fingers_.clear();
    spaceHeld_ = upHeld_ = false;
    input.SetTouchCount(0);
    input.SetMouseHeld(false);
    input.SetKeyHeld(false);
}

bool Window::PumpEvents(Input& input) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                return false;
            case SDL_WINDOWEVENT:
                // Releases can be lost while another window has the focus.
                // A hidden window (minimised, or a browser tab in the background) pauses too.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_HIDDEN) {
                    ReleaseAll(input);
                    if (onFocusLost) onFocusLost();
                }
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                ReleaseAll(input);
                if (onFocusLost) onFocusLost();
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                bool down = e.type == SDL_KEYDOWN;
                if (e.key.repeat) break;
                SDL_Keycode key = e.key.keysym.sym;
                bool taken = down && onKeyDown && onKeyDown(KeyOf(key));
                if (taken) break;
                if (key == SDLK_SPACE) spaceHeld_ = down;
                if (key == SDLK_UP) upHeld_ = down;
                if (key == SDLK_SPACE || key == SDLK_UP) input.SetKeyHeld(spaceHeld_ || upHeld_);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                if (e.type == SDL_MOUSEBUTTONDOWN) {
                    PixelPoint p = ToOutputPixels(float(e.button.x), float(e.button.y));
                    // A press on a control is for the UI, not a finger for flying.
                    bool taken = onClick && onClick(p.x, p.y);
                    if (!taken) input.SetMouseHeld(true);
                } else {
                    input.SetMouseHeld(false);
                }
                break;
            case SDL_FINGERDOWN: {
                if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
                // Every finger may press a control (pause while another finger flies); a finger
                // the UI took is not a finger for flying.
                bool taken = false;
                if (onClick) {
                    int ow = 0, oh = 0;
                    SDL_GetRendererOutputSize(ToSdl(renderer_), &ow, &oh);
                    taken = onClick(int(e.tfinger.x * float(ow)), int(e.tfinger.y * float(oh)));
                }
                if (!taken && std::find(fingers_.begin(), fingers_.end(), e.tfinger.fingerId) == fingers_.end())
                    fingers_.push_back(e.tfinger.fingerId);
                input.SetTouchCount(int(fingers_.size()));
                break;
            }
            case SDL_FINGERUP:
                if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
                fingers_.erase(std::remove(fingers_.begin(), fingers_.end(), e.tfinger.fingerId),
                               fingers_.end());
                input.SetTouchCount(int(fingers_.size()));
                break;
            default:
                if (onDeviceEvent) onDeviceEvent(DeviceEvent{e});
                break;
        }
    }
    return true;
}

void Window::Present() {
    if (ToSdl(renderer_)) SDL_RenderPresent(ToSdl(renderer_));
}

bool Window::fullscreen() const {
    return ToSdl(window_) && (SDL_GetWindowFlags(ToSdl(window_)) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                                 SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void Window::ToggleFullscreen() {
    SetFullscreen(!fullscreen());
}

void Window::SetFullscreen(bool on) {
    if (!ToSdl(window_) || on == fullscreen()) return;
    if (SDL_SetWindowFullscreen(ToSdl(window_), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        Log::Error(std::string("Cannot switch full screen: ") + SDL_GetError());
}

void Window::WaitForNextFrame() {
    const uint64_t freq = SDL_GetPerformanceFrequency();
    uint64_t now = SDL_GetPerformanceCounter();
    if (paceStart_ == 0) {
        paceStart_ = now;
        paceFrames_ = 0;
    }
    ++paceFrames_;
    // Deadlines from a fixed start, so rounding never drifts the rate off 60.
    uint64_t deadline = paceStart_ + paceFrames_ * freq / kFramesPerSecond;
    if (now >= deadline) {
        if (now - deadline > freq / 4) {
            paceStart_ = now;
            paceFrames_ = 0;
        }
        return;
    }
    // One sleep to the deadline: the kernel's timer wakes within tens of microseconds, so there is
    // no need to spin (which would keep a core busy all the time).
    auto wait = std::chrono::nanoseconds(int64_t((deadline - now) * 1000000000ull / freq));
    std::this_thread::sleep_for(wait);
}

}  // namespace platform
