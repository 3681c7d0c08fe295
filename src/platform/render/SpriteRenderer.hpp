#pragma once

#include "platform/core/Component.hpp"
#include "platform/core/Math.hpp"
#include "platform/render/Sprite.hpp"

namespace platform {

// Draws a sprite at its object's transform, tinted; higher sorting orders draw on top.
class SpriteRenderer : public Behaviour<SpriteRenderer> {
  public:
    SpriteRef sprite;
    Color color = Color::White();
    int sortingOrder = 0;
    bool flipX = false;

    // The asset name of the sprite shown, empty when none.
    const std::string& spriteName() const;
};

}  // namespace platform
