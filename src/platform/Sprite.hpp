#pragma once

#include <memory>
#include <string>

#include "platform/Math.hpp"

namespace platform {

// A sprite asset: its asset name (the name game rules look up), its size in world units and the
// file it is drawn from. Textures are made by the renderer when first drawn.
struct Sprite {
    std::string name;
    Vec2 size{1, 1};
    std::string path;
};

using SpriteRef = std::shared_ptr<const Sprite>;

}  // namespace platform
