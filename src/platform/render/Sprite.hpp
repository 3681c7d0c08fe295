#pragma once

#include <memory>
#include <string>

#include "platform/core/Math.hpp"

namespace platform {

struct Sprite;
using SpriteRef = std::shared_ptr<const Sprite>;

// A sprite asset: its asset name (the name game rules look up), its size in world units and the
// file it is drawn from. Textures are made by the renderer.
struct Sprite {
    std::string name;
    Vec2 size{1, 1};
    std::string path;

    // A nameless sprite with no file: drawn as a visible placeholder where a look is missing.
    static const SpriteRef& Missing() {
        static const SpriteRef missing = std::make_shared<const Sprite>(Sprite{"", {1, 1}, ""});
        return missing;
    }
};

}  // namespace platform
