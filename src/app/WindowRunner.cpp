/*
 * Plays a session in a desktop window. Run builds the view and the input helpers on the session's
 * scene, then repeats pump, step, present and wait until PumpEvents returns false. Keys, clicks
 * and controller events come in through callbacks on the window, which hold Run's locals by
 * reference.
 */
#include "app/WindowRunner.hpp"

#include <chrono>
#include <cstdio>

#include "app/GameSession.hpp"
#include "app/GameView.hpp"
#include "platform/core/Log.hpp"
#include "platform/input/GameController.hpp"
#include "platform/input/Input.hpp"
#include "platform/render/Window.hpp"
#include "platform/ui/UIFocus.hpp"
#include "platform/ui/UIInput.hpp"
#include "platform/ui/UIKeys.hpp"
#include "wiring/GameScene.hpp"

namespace gulpo {

int WindowRunner::Run() {
    platform::Window window;
    if (!window.Open(GameView::WindowConfig())) return 1;
    platform::Scene& scene = session_.scene();
    {
        // The view draws with the window's renderer, so this inner block ends it before
        // window.Close() runs.
        GameView view(window.renderer(), session_);
        platform::UIInput clicks(scene);
        GameScene::ConnectFullScreen(scene, [&window](bool on) { window.SetFullscreen(on); });
        platform::UIFocus focus(scene);
        platform::UIKeys keys(scene, focus);
        window.onKeyDown = [&](platform::Key key) {
            if (key != platform::Key::FullScreen) return GameScene::KeyDown(scene, keys, key);
            GameScene::ToggleFullScreen(scene);
            return true;
        };
        platform::GameController pads(scene);
        GameScene::ConnectController(scene, pads, focus);
        pads.Open();
        window.onDeviceEvent = [&](const platform::DeviceEvent& e) { pads.HandleEvent(e); };
        window.onFocusLost = [&] {
            pads.ReleaseAll();
            GameScene::FocusLost(scene);
        };
        window.onClick = [&](int x, int y) {
            keys.PointerUsed();
            return clicks.Press(view.renderer().ScreenToCanvas(x, y));
        };
        const auto started = std::chrono::steady_clock::now();
        uint64_t frames = 0;
        // Each pass makes exactly one Step, however long the pass before it took; WaitForNextFrame
        // sets the pace.
        while (window.PumpEvents(platform::Input::Of(scene))) {
            GameScene::Step(scene);
            window.Present();
            window.WaitForNextFrame();
            ++frames;
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        char line[96];
        // The rate guards against a zero duration: 600 frames in 10 s print 60.0 per second, and 0
        // s prints 0.0 instead of dividing by zero.
        std::snprintf(line, sizeof line, "Ran %llu frames in %.1f s (%.1f per second)",
                      (unsigned long long)frames, seconds, seconds > 0 ? double(frames) / seconds : 0.0);
        platform::Log::Info(line);
    }
    window.Close();
    return 0;
}

}  // namespace gulpo
