#include "app/WindowRunner.hpp"

#include <SDL.h>

#include <cstdio>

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
        const Uint64 started = SDL_GetPerformanceCounter();
        uint64_t frames = 0;
        while (window.PumpEvents(scene.input())) {
            scene.Frame();
            window.Present();
            window.WaitForNextFrame();
            ++frames;
        }
        double seconds = double(SDL_GetPerformanceCounter() - started) / double(SDL_GetPerformanceFrequency());
        char line[96];
        std::snprintf(line, sizeof line, "Ran %llu frames in %.1f s (%.1f per second)", (unsigned long long)frames,
                      seconds, seconds > 0 ? double(frames) / seconds : 0.0);
        platform::Log::Info(line);
    }
    window.Close();
    return 0;
}

}  // namespace gulpo
