#pragma once

#ifdef __EMSCRIPTEN__

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameSession.hpp"
#include "app/GameView.hpp"
#include "app/Options.hpp"
#include "app/ScriptRunner.hpp"
#include "platform/core/StepClock.hpp"
#include "platform/input/GameController.hpp"
#include "platform/render/SpriteAtlas.hpp"
#include "platform/render/Window.hpp"
#include "platform/ui/UIFocus.hpp"
#include "platform/ui/UIInput.hpp"
#include "platform/ui/UIKeys.hpp"

namespace gulpo {

// The game in a browser page: the browser calls Tick on every display refresh and the game
// steps at 60 per second whatever the refresh rate. Lives for the whole page, past main().
// The page reaches it through gulpo_command (one line of the headless script protocol).
//
// A phone must never freeze: the set-up runs one piece per refresh behind the page's loading
// bar (the window, the game in its pieces, its view, then the sprite pages, a strip at a time),
// and in play the steps catch up on slow refreshes while the drawing scale follows what the
// frames cost.
class WebRunner {
  public:
    // Hands the loop to the browser; the set-up follows over the next refreshes.
    static bool Start(const Options& options);
    static WebRunner* Current() { return current_; }

    // Runs one script line (state, call ..., touch down, frames N) and returns what it printed,
    // or "error: ..." for a bad line. The game goes on either way.
    std::string Command(const std::string& line);
    // Refreshes, steps, drawn frames so far and the drawing scale, as JSON.
    std::string Stats() const;
    // The phone's back key; false when the game has nothing to close (the app then leaves).
    bool Back();
    // A phone turned upright: the run pauses and nothing is drawn until it lies down again.
    void SetUpright(bool upright);

  private:
    explicit WebRunner(const Options& options) : options_(options) {}
    // One piece of the set-up; false when the game cannot start (the page is told).
    bool SetUpStep();
    bool OpenView();
    static void TickThunk(void* self) { static_cast<WebRunner*>(self)->Tick(); }
    void Tick();
    void AdaptScale(double elapsed);
    void FitCanvas();

    static WebRunner* current_;
    Options options_;
    int setUp_ = 0;  // pieces of the set-up done
    bool ready_ = false;
    std::unique_ptr<GameSession> session_;
    platform::Window window_;
    std::unique_ptr<platform::SpriteAtlas::Index> atlas_;
    std::unique_ptr<GameView> view_;
    size_t pagesFilled_ = 0;
    int stripsFilled_ = 0;  // of the page being filled
    std::unique_ptr<platform::UIInput> clicks_;
    // The browser's gamepads, through SDL.
    std::unique_ptr<platform::UIFocus> focus_;
    std::unique_ptr<platform::UIKeys> keys_;
    std::unique_ptr<platform::GameController> pads_;
    // Up to two seconds are caught up; a longer gap (a hidden tab, a stopped page) is dropped.
    platform::StepClock clock_{1.0 / 60.0, 120};
    std::ostringstream out_;
    std::ostringstream err_;
    std::unique_ptr<ScriptRunner> runner_;
    double lastTick_ = 0;
    unsigned long long refreshes_ = 0;
    unsigned long long steps_ = 0;
    unsigned long long draws_ = 0;
    bool upright_ = false;
    // What the page was last told (GameScene::PlayState).
    const char* playState_ = nullptr;
    bool toldWorthKeeping_ = false;
    // The canvas's pixels per CSS pixel (a level of kDensities, capped by the screen's), and the
    // mean interval of drawn frames it is judged by.
    size_t level_ = 0;
    double density_ = 1;
    double meanInterval_ = 1.0 / 60.0;
    int judged_ = 0;
    int cheapSince_ = 0;
    size_t raisedFrom_ = 0;
    int bounces_ = 0;
    unsigned long long resizes_ = 0;
};

}  // namespace gulpo

#endif
