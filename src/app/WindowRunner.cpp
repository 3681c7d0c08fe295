#include "app/WindowRunner.hpp"

#include <SDL.h>

#include "app/GameSession.hpp"
#include "platform/Log.hpp"
#include "platform/Renderer.hpp"
#include "platform/Window.hpp"
#include "scene/GameScene.hpp"

namespace gulpo {

int WindowRunner::Run() {
    platform::Window window;
    if (!window.Open()) return 1;
    platform::Scene& scene = session_.scene();
    {
        platform::Renderer renderer(window.renderer(), scene);
        renderer.Preload(session_.sprites());
        platform::Log::Info("Sprites ready in " + std::to_string(int(renderer.preloadMilliseconds())) + " ms");
        window.onKeyDown = [&](SDL_Keycode key) {
            if (key == SDLK_RETURN || key == SDLK_KP_ENTER) GameScene::StartTrialFlight(scene);
        };
        while (window.PumpEvents(scene.input())) {
            scene.Frame();
            window.Present();
            window.WaitForNextFrame();
        }
    }
    window.Close();
    return 0;
}

}  // namespace gulpo
