#pragma once

// The engine's own: only its sources (built with GULPO_ENGINE_INTERNAL) may include this header.
#ifndef GULPO_ENGINE_INTERNAL
#error "an engine-internal header, included from outside src/platform/"
#endif

#include <SDL.h>

#include "platform/render/RenderHandles.hpp"

namespace platform {

// The handles are the SDL objects' own addresses, never dereferenced as engine types.
inline SDL_Renderer* ToSdl(DrawTarget* target) {
    return reinterpret_cast<SDL_Renderer*>(target);
}
inline DrawTarget* ToHandle(SDL_Renderer* renderer) {
    return reinterpret_cast<DrawTarget*>(renderer);
}
inline SDL_Window* ToSdl(WindowHandle* window) {
    return reinterpret_cast<SDL_Window*>(window);
}
inline WindowHandle* ToHandle(SDL_Window* window) {
    return reinterpret_cast<WindowHandle*>(window);
}
inline SDL_Texture* ToSdl(GpuTexture* texture) {
    return reinterpret_cast<SDL_Texture*>(texture);
}
inline GpuTexture* ToHandle(SDL_Texture* texture) {
    return reinterpret_cast<GpuTexture*>(texture);
}
inline SDL_Rect ToSdl(PixelRect r) {
    return {r.x, r.y, r.w, r.h};
}
inline PixelRect ToPixels(SDL_Rect r) {
    return {r.x, r.y, r.w, r.h};
}

}  // namespace platform
