#include "app/WindowRunner.hpp"

#include <SDL.h>

#include <string>

#include "app/GameSession.hpp"
#include "platform/Log.hpp"

namespace gulpo {

int WindowRunner::Run() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        platform::Log::Error(std::string("Cannot start the video system: ") + SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("Gulpo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 622,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        platform::Log::Error(std::string("Cannot open the window: ") + SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    platform::Scene& scene = session_.scene();
    const Uint64 freq = SDL_GetPerformanceFrequency();
    const Uint64 frameTicks = freq / 60;
    Uint64 next = SDL_GetPerformanceCounter();
    bool running = true;
    while (running) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) running = false;
        }
        scene.Frame();
        if (renderer) {
            SDL_SetRenderDrawColor(renderer, 120, 190, 240, 255);
            SDL_RenderClear(renderer);
            SDL_RenderPresent(renderer);
        }
        // Fixed 60 frames per second whatever the display: the game's per-frame steps assume it.
        next += frameTicks;
        Uint64 now = SDL_GetPerformanceCounter();
        if (now < next) {
            SDL_Delay(Uint32((next - now) * 1000 / freq));
        } else if (now - next > freq / 4) {
            next = now;  // fell far behind (a stall): do not race to catch up
        }
    }
    if (renderer) SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

}  // namespace gulpo
