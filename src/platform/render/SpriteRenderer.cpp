/*
 * Hands out the sprite's name by reference, without a copy.
 */
#include "platform/render/SpriteRenderer.hpp"

namespace platform {

const std::string& SpriteRenderer::spriteName() const {
    static const std::string kNone;
    return sprite ? sprite->name : kNone;
}

}  // namespace platform
