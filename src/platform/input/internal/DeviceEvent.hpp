#pragma once

// The engine's own: only its sources (built with GULPO_ENGINE_INTERNAL) may include this header.
#ifndef GULPO_ENGINE_INTERNAL
#error "an engine-internal header, included from outside src/platform/"
#endif

#include <SDL.h>

namespace platform {

// An event of a device other than the window's own (a game controller's), as the window's pump
// passes it on.
struct DeviceEvent {
    SDL_Event sdl;
};

}  // namespace platform
