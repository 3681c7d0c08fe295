#pragma once

// The engine's own: only its sources (built with GULPO_ENGINE_INTERNAL) may include this header.
#ifndef GULPO_ENGINE_INTERNAL
#error "an engine-internal header, included from outside src/platform/"
#endif

#include <SDL.h>

#include <vector>

namespace platform {

// Hands a batch of textured triangles to SDL. SDL's software rasteriser multiplies a triangle's
// doubled area (in half pixels) by its last corner's texel coordinate in 32 bits; past that it
// reads outside the texture and crashes (a full-width background on a zoomed-out view is
// enough). There such a triangle is first started at another corner or, where no corner keeps
// it under the limit, cut into halves that are. Appends what it cuts to the two lists, which the
// caller clears afterwards; other renderers get the lists as they are.
void DrawGeometry(SDL_Renderer* sdl, SDL_Texture* texture, std::vector<SDL_Vertex>& vertices,
                  std::vector<int>& indices);

// What DrawGeometry does to a batch for the software renderer, for a texture of that size.
void PrepareForSoftware(int textureW, int textureH, std::vector<SDL_Vertex>& vertices,
                        std::vector<int>& indices);

// That product for one triangle, formed as the software rasteriser forms it, and the most that fits.
double SoftwareLoad(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, int textureW,
                    int textureH);
inline constexpr double kSoftwareLoadLimit = 2147483647.0;

}  // namespace platform
