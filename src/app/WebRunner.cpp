#ifdef __EMSCRIPTEN__

#include "app/WebRunner.hpp"

#include <emscripten.h>

#include "platform/core/Log.hpp"
#include "scene/GameScene.hpp"

namespace gulpo {

WebRunner* WebRunner::current_ = nullptr;

WebRunner::WebRunner(const Options& options) : session_(options), runner_(session_, out_, err_) {}

bool WebRunner::Start(const Options& options) {
    auto runner = std::unique_ptr<WebRunner>(new WebRunner(options));
    if (!runner->Open()) return false;
    current_ = runner.release();
    // 0 frames per second: on every display refresh (requestAnimationFrame). main() returns and
    // the runner stays, so nothing on main's stack is needed afterwards.
    emscripten_set_main_loop_arg(&WebRunner::TickThunk, current_, 0, 0);
    return true;
}

bool WebRunner::Open() {
    if (!window_.Open(GameView::WindowConfig())) return false;
    platform::Scene& scene = session_.scene();
    view_ = std::make_unique<GameView>(window_.renderer(), session_);
    clicks_ = std::make_unique<platform::UIInput>(scene);
    focus_ = std::make_unique<platform::UIFocus>(scene);
    keys_ = std::make_unique<platform::UIKeys>(scene, *focus_);
    window_.onKeyDown = [this, &scene](SDL_Keycode key) {
        return GameScene::KeyDown(scene, *keys_, platform::UIKeys::FromKeycode(key));
    };
    pads_ = std::make_unique<platform::GameController>(scene, *focus_);
    pads_->Open();
    GameScene::ConnectController(scene, *pads_);
    window_.onOtherEvent = [this](const SDL_Event& e) { pads_->HandleEvent(e); };
    window_.onFocusLost = [this, &scene] {
        pads_->ReleaseAll();
        GameScene::FocusLost(scene);
    };
    window_.onClick = [this](int x, int y) {
        keys_->PointerUsed();
        return clicks_->Press(view_->renderer().ScreenToCanvas(x, y));
    };
    // Every save goes to the browser's storage at once, not on a timer: a tab closed right after a
    // purchase keeps it.
    auto persist = [this] {
        EM_ASM({
            if (Module.gulpoPersist) Module.gulpoPersist();
        });
        // Once there is something to lose, the page asks the browser to keep the storage.
        if (!toldWorthKeeping_ && GameScene::WorthKeeping(session_.scene())) {
            toldWorthKeeping_ = true;
            EM_ASM({
                if (Module.gulpoWorthKeeping) Module.gulpoWorthKeeping();
            });
        }
    };
    session_.prefs().SetCommitHook(persist);
    // So do the leaderboard's own writes: its account, and the runs it has sent.
    if (platform::Leaderboard* board = session_.leaderboard()) board->SetCommitHook(persist);
    lastTick_ = emscripten_get_now();
    return true;
}

void WebRunner::Tick() {
    double now = emscripten_get_now();
    double elapsed = (now - lastTick_) / 1000.0;
    lastTick_ = now;
    ++refreshes_;
    platform::Scene& scene = session_.scene();
    window_.PumpEvents(scene.input());
    int steps = clock_.Advance(elapsed);
    for (int i = 0; i < steps; ++i) {
        // Only the last step of a refresh is seen.
        scene.drawEnabled = !upright_ && i == steps - 1;
        scene.Frame();
        ++steps_;
    }
    scene.drawEnabled = true;
    // The page keeps the phone's screen on only during a run, and asks for the reminder's
    // permission after the first one.
    if (const char* state = GameScene::PlayState(scene); state != playState_) {
        playState_ = state;
        EM_ASM({ if (Module.gulpoPlayState) Module.gulpoPlayState(UTF8ToString($0)); }, state);
    }
    if (steps == 0 || upright_) return;
    window_.Present();
    if (++draws_ == 1)
        EM_ASM({
            if (Module.gulpoFirstFrame) Module.gulpoFirstFrame();
        });
    // No worker threads here: one clip is decoded after each shown frame, shortest first, so the
    // songs are ready before a run needs them.
    session_.clips().PrepareNext(session_.audio());
}

std::string WebRunner::Command(const std::string& line) {
    out_.str({});
    err_.str({});
    platform::Scene& scene = session_.scene();
    // Frames a command runs are not shown; the next refresh draws.
    scene.drawEnabled = false;
    std::string error = runner_.RunLine(line);
    scene.drawEnabled = true;
    if (!error.empty()) return "error: " + error + "\n";
    return out_.str();
}

bool WebRunner::Back() {
    return GameScene::BackKey(session_.scene());
}

void WebRunner::SetUpright(bool upright) {
    upright_ = upright;
    if (upright) GameScene::FocusLost(session_.scene());
}

std::string WebRunner::Stats() const {
    return "{\"refreshes\": " + std::to_string(refreshes_) + ", \"steps\": " + std::to_string(steps_) +
           ", \"draws\": " + std::to_string(draws_) + "}";
}

}  // namespace gulpo

extern "C" {

// The page's window.gulpo.command(line). The text stays valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* gulpo_command(const char* line) {
    static std::string result;
    gulpo::WebRunner* runner = gulpo::WebRunner::Current();
    if (!runner) return "error: the game is not running\n";
    result = runner->Command(line ? line : "");
    return result.c_str();
}

// The phone's back key: 1 when the game used it, 0 when the app should leave.
EMSCRIPTEN_KEEPALIVE int gulpo_back() {
    gulpo::WebRunner* runner = gulpo::WebRunner::Current();
    return runner && runner->Back() ? 1 : 0;
}

// The phone turned upright (1) or lying down again (0).
EMSCRIPTEN_KEEPALIVE void gulpo_upright(int upright) {
    if (gulpo::WebRunner* runner = gulpo::WebRunner::Current()) runner->SetUpright(upright != 0);
}

// Refreshes, steps and drawn frames so far, for the page's performance report.
EMSCRIPTEN_KEEPALIVE const char* gulpo_stats() {
    static std::string result;
    gulpo::WebRunner* runner = gulpo::WebRunner::Current();
    result = runner ? runner->Stats() : "{}";
    return result.c_str();
}
}

#endif
