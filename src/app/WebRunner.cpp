#ifdef __EMSCRIPTEN__

#include "app/WebRunner.hpp"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/core/Log.hpp"
#include "platform/input/Input.hpp"
#include "wiring/GameScene.hpp"

namespace gulpo {
namespace {

// Where the page puts the index of the sprite pages it fetched (none: every sprite is rasterised).
constexpr const char* kAtlasIndex = "/atlas/atlas.txt";
// The set-up's pieces before the pages: the window, the game's own pieces, its view.
constexpr int kPiecesBeforePages = 2 + GameSession::kPieces;

// Canvas pixels per CSS pixel, finest first; never more than the screen has. Past 2 a phone's
// screen shows no more of these sprites, it only costs more.
constexpr double kDensities[] = {2.0, 1.7, 1.4, 1.2, 1.0};

void ReportLoading(int done, int total) {
    EM_ASM({ if (Module.gulpoLoading) Module.gulpoLoading($0, $1); }, done, total);
}

}  // namespace

WebRunner* WebRunner::current_ = nullptr;

bool WebRunner::Start(const Options& options) {
    current_ = new WebRunner(options);
    // 0 frames per second: on every display refresh (requestAnimationFrame). main() returns and
    // the runner stays, so nothing on main's stack is needed afterwards.
    emscripten_set_main_loop_arg(&WebRunner::TickThunk, current_, 0, 0);
    return true;
}

bool WebRunner::SetUpStep() {
    int pages = atlas_ ? int(atlas_->pages.size()) : 0;
    int done = setUp_ == 0 ? 0 : setUp_ == 1 ? 1 + session_->piecesDone() : setUp_ + GameSession::kPieces;
    ReportLoading(done, kPiecesBeforePages + pages);
    switch (setUp_) {
        case 0:
            if (!window_.Open(GameView::WindowConfig())) return false;
            FitCanvas();
            session_ = std::make_unique<GameSession>(options_, GameSession::InPieces{});
            break;
        case 1:
            // The game's own pieces, one a refresh.
            if (session_->SetUpNext()) return true;
            break;
        case 2:
            if (!OpenView()) return false;
            break;
        default: {
            // The pages in order, each as soon as the page has decoded it.
            const auto& textures = view_->atlasPages();
            if (pagesFilled_ >= textures.size()) {
                ready_ = true;
                lastTick_ = emscripten_get_now();
                return true;
            }
            size_t i = pagesFilled_;
            // Its number of strips, 0 while still decoding, -1 when it will not come.
            int strips =
                EM_ASM_INT({ return Module.gulpoAtlasPage ? Module.gulpoAtlasPage($0) : -1; }, int(i));
            if (strips == 0) return true;
            bool filled = false;
            if (strips > 0) {
                // One strip a refresh.
                int strip = stripsFilled_;
                filled = view_->renderer().FillAtlasPage(textures[i], [i, strip] {
                    return EM_ASM_INT({ return Module.gulpoAtlasUpload($0, $1); }, int(i), strip) != 0;
                });
                if (filled && ++stripsFilled_ < strips) return true;
            }
            if (!filled) {
                platform::Log::Error("Sprite page " + std::to_string(i) +
                                     " did not come: its sprites are rasterised instead");
                view_->renderer().DropAtlasPage(textures[i]);
            }
            stripsFilled_ = 0;
            ++pagesFilled_;
            return true;
        }
    }
    ++setUp_;
    return true;
}

bool WebRunner::OpenView() {
    std::ifstream in(kAtlasIndex, std::ios::binary);
    if (in) {
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto index = std::make_unique<platform::SpriteAtlas::Index>();
        std::string error;
        if (platform::SpriteAtlas::ReadIndex(text, *index, error))
            atlas_ = std::move(index);
        else
            platform::Log::Error("The sprite pages' index is damaged (" + error + "): rasterising every sprite");
    }
    // No pages: every sprite rasterised here, with no cache (it would only fill memory).
    if (!atlas_) atlas_ = std::make_unique<platform::SpriteAtlas::Index>();
    GameSession& session = *session_;
    platform::Scene& scene = session.scene();
    view_ = std::make_unique<GameView>(window_.renderer(), session, atlas_.get());
    clicks_ = std::make_unique<platform::UIInput>(scene);
    focus_ = std::make_unique<platform::UIFocus>(scene);
    keys_ = std::make_unique<platform::UIKeys>(scene, *focus_);
    window_.onKeyDown = [this, &scene](platform::Key key) { return GameScene::KeyDown(scene, *keys_, key); };
    pads_ = std::make_unique<platform::GameController>(scene);
    GameScene::ConnectController(scene, *pads_, *focus_);
    pads_->Open();
    window_.onDeviceEvent = [this](const platform::DeviceEvent& e) { pads_->HandleEvent(e); };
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
        if (!toldWorthKeeping_ && GameScene::WorthKeeping(session_->scene())) {
            toldWorthKeeping_ = true;
            EM_ASM({
                if (Module.gulpoWorthKeeping) Module.gulpoWorthKeeping();
            });
        }
    };
    session.prefs().SetCommitHook(persist);
    // So do the leaderboard's own writes: its account, and the runs it has sent.
    if (platform::Leaderboard* board = session.leaderboard()) board->SetCommitHook(persist);
    return true;
}

void WebRunner::Tick() {
    if (!ready_) {
        if (!SetUpStep()) {
            emscripten_cancel_main_loop();
            EM_ASM({ if (Module.onAbort) Module.onAbort('no drawing context'); });
            return;
        }
        // The set-up's pieces follow one another at once (on a timer, the page still paints
        // between them); play is paced by the display's refreshes. The window's renderer sets
        // the refreshes as it opens, so this is said after every piece.
        if (ready_)
            emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
        else
            emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, 0);
        return;
    }
    double now = emscripten_get_now();
    double elapsed = (now - lastTick_) / 1000.0;
    lastTick_ = now;
    ++refreshes_;
    platform::Scene& scene = session_->scene();
    window_.PumpEvents(platform::Input::Of(scene));
    // Late refreshes are caught up (up to two seconds; a longer gap is a stall, such as a hidden
    // tab, and is dropped): the game's time never slows, only frames are not drawn.
    int steps = clock_.Advance(elapsed);
    for (int i = 0; i < steps; ++i) {
        // Only the last step of a refresh is seen.
        scene.drawEnabled = !upright_ && i == steps - 1;
        GameScene::Step(scene);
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
    AdaptScale(elapsed);
    if (++draws_ == 1)
        EM_ASM({
            if (Module.gulpoFirstFrame) Module.gulpoFirstFrame();
        });
    // No worker threads here: one clip is decoded after each shown frame, shortest first, so the
    // songs are ready before a run needs them.
    session_->clips().PrepareNext(session_->audio());
}

// Frames that come late draw at a lower resolution; cheap ones go back up, one level at a time.
// A new canvas size costs a frame or more of its own, so only a lasting change moves it: two
// seconds of late frames down, ten of cheap ones up (twice as long after each level that did not hold).
void WebRunner::AdaptScale(double elapsed) {
    constexpr double kStep = 1.0 / 60.0;
    if (elapsed > 0 && elapsed < 0.25) meanInterval_ += (elapsed - meanInterval_) * 0.05;
    ++judged_;
    size_t before = level_;
    if (judged_ >= 120 && meanInterval_ > kStep * 1.3 && level_ + 1 < std::size(kDensities)) {
        // Late again soon after going up: that level is too fine here, so wait longer next time.
        if (judged_ < 1200 && raisedFrom_ == level_ + 1) bounces_ = std::min(bounces_ + 1, 5);
        ++level_;
    } else if (meanInterval_ < kStep * 1.1) {
        if (++cheapSince_ >= (600 << bounces_) && level_ > 0) raisedFrom_ = level_--;
    } else {
        cheapSince_ = 0;
    }
    if (level_ != before) {
        judged_ = 0;
        cheapSince_ = 0;
    }
    // Reading the page's layout costs time too: the canvas is measured again every second or so.
    if (level_ != before || draws_ % 64 == 0) FitCanvas();
}

// The canvas's pixels: its size on the page times the density of the level (no more than the
// screen's, at least one pixel per CSS pixel). SDL keeps the canvas at its window's size times
// the screen's density, so the window is sized to match; the browser's own resizes (which set
// the window back to the page's size) are followed here too.
void WebRunner::FitCanvas() {
    double cssW = 0, cssH = 0;
    if (emscripten_get_element_css_size("#canvas", &cssW, &cssH) != EMSCRIPTEN_RESULT_SUCCESS) return;
    double screen = std::max(1.0, emscripten_get_device_pixel_ratio());
    density_ = std::max(1.0, std::min(screen, kDensities[level_]));
    int w = std::max(1, int(std::lround(cssW * density_ / screen)));
    int h = std::max(1, int(std::lround(cssH * density_ / screen)));
    if (window_.Resize(w, h)) ++resizes_;
}

std::string WebRunner::Command(const std::string& line) {
    if (!ready_) return "error: the game is still loading\n";
    out_.str({});
    err_.str({});
    // Made at the first command: only tools and tests send them, and its table of operations is
    // a piece of set-up a player's page never needs.
    if (!runner_) runner_ = std::make_unique<ScriptRunner>(*session_, out_, err_);
    platform::Scene& scene = session_->scene();
    // Frames a command runs are not shown; the next refresh draws.
    scene.drawEnabled = false;
    std::string error = runner_->RunLine(line);
    scene.drawEnabled = true;
    if (!error.empty()) return "error: " + error + "\n";
    return out_.str();
}

bool WebRunner::Back() {
    // Before the game is set up there is nothing to go back from: the app may leave.
    return session_ && GameScene::BackKey(session_->scene());
}

void WebRunner::SetUpright(bool upright) {
    upright_ = upright;
    if (upright && session_) GameScene::FocusLost(session_->scene());
}

std::string WebRunner::Stats() const {
    return "{\"refreshes\": " + std::to_string(refreshes_) + ", \"steps\": " + std::to_string(steps_) +
           ", \"draws\": " + std::to_string(draws_) + ", \"density\": " + std::to_string(density_) +
           ", \"resizes\": " + std::to_string(resizes_) + "}";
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
