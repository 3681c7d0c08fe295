#pragma once

// The engine's own: only its sources (built with GULPO_ENGINE_INTERNAL) may include this header.
#ifndef GULPO_ENGINE_INTERNAL
#error "an engine-internal header, included from outside src/platform/"
#endif

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/render/SpriteAtlas.hpp"

namespace platform {

// The atlas's pixels as SDL surfaces (SpriteAtlas.cpp), for the renderer and the engine's tests.

// A sprite's pixels at SpriteAtlas::PixelSize, or null with the reason in error. Thread-safe.
// With a cache folder, kept there under the file's content and size and read back the next time.
SDL_Surface* RasteriseSprite(const Sprite& sprite, std::string& error, const std::string& cacheDir = "",
                             float scale = 1);
// One page's pixels (ARGB8888): every placed surface with its gutter; null when out of memory.
SDL_Surface* ComposeAtlasPage(const SpriteAtlas::Index& index, int page,
                              const std::vector<SDL_Surface*>& surfaces);

inline SDL_Rect ToSdlRect(const PixelRect& r) {
    return SDL_Rect{r.x, r.y, r.w, r.h};
}

}  // namespace platform
