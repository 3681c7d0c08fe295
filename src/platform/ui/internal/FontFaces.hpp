#pragma once

// The engine's own: only its sources (built with GULPO_ENGINE_INTERNAL) may include this header.
#ifndef GULPO_ENGINE_INTERNAL
#error "an engine-internal header, included from outside src/platform/"
#endif

#include <SDL_ttf.h>

#include <map>
#include <utility>

#include "platform/ui/Font.hpp"

namespace platform {

// A font's SDL_ttf faces, one per pixel size and outline width, opened on first use.
struct Font::Faces {
    explicit Faces(Font& owner) : font(owner) {}
    // The face at that pixel size, its glyphs grown by an outline of that many pixels; null
    // without a font or when the size cannot be opened.
    TTF_Font* Get(int pixelSize, int outline = 0);

    Font& font;
    std::map<std::pair<int, int>, TTF_Font*> open;
};

}  // namespace platform
