#pragma once

#ifdef __EMSCRIPTEN__

#include <memory>
#include <sstream>
#include <string>

#include "app/GameSession.hpp"
#include "app/GameView.hpp"
#include "app/ScriptRunner.hpp"
#include "platform/core/StepClock.hpp"
#include "platform/input/GameController.hpp"
#include "platform/render/Window.hpp"
#include "platform/ui/UIFocus.hpp"
#include "platform/ui/UIInput.hpp"
#include "platform/ui/UIKeys.hpp"

namespace gulpo {

// The game in a browser page: the browser calls Tick on every display refresh and the game
// steps at 60 per second whatever the refresh rate. Lives for the whole page, past main().
// The page reaches it through gulpo_command (one line of the headless script protocol).
class WebRunner {
  public:
    // Opens the canvas and hands the loop to the browser; false when the canvas cannot be had.
    static bool Start(const Options& options);
    static WebRunner* Current() { return current_; }

    // Runs one script line (state, call ..., touch down, frames N) and returns what it printed,
    // or "error: ..." for a bad line. The game goes on either way.
    std::string Command(const std::string& line);
    // Refreshes, steps and drawn frames so far, as JSON.
    std::string Stats() const;
    // The phone's back key; false when the game has nothing to close (the app then leaves).
    bool Back();
    // A phone turned upright: the run pauses and nothing is drawn until it lies down again.
    void SetUpright(bool upright);

  private:
    explicit WebRunner(const Options& options);
    bool Open();
    static void TickThunk(void* self) { static_cast<WebRunner*>(self)->Tick(); }
    void Tick();

    static WebRunner* current_;
    GameSession session_;
    platform::Window window_;
    std::unique_ptr<GameView> view_;
    std::unique_ptr<platform::UIInput> clicks_;
    // The browser's gamepads, through SDL.
    std::unique_ptr<platform::UIFocus> focus_;
    std::unique_ptr<platform::UIKeys> keys_;
    std::unique_ptr<platform::GameController> pads_;
    platform::StepClock clock_;
    std::ostringstream out_;
    std::ostringstream err_;
    ScriptRunner runner_;
    double lastTick_ = 0;
    unsigned long long refreshes_ = 0;
    unsigned long long steps_ = 0;
    unsigned long long draws_ = 0;
    bool upright_ = false;
    // What the page was last told (GameScene::PlayState).
    const char* playState_ = nullptr;
    bool toldWorthKeeping_ = false;
};

}  // namespace gulpo

#endif
