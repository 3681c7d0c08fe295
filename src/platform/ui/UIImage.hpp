#pragma once

#include "platform/core/Component.hpp"
#include "platform/core/Math.hpp"
#include "platform/render/Sprite.hpp"

namespace platform {

// An image of the UI canvas: a sprite (or a plain rectangle without one) of the given size in
// canvas units, tinted, placed by its object's transform around the pivot (0..1 of its size;
// a bar that fills from the left has its pivot at x = 0).
class UIImage : public Behaviour<UIImage> {
  public:
    SpriteRef sprite;
    Color color = Color::White();
    Vec2 size{100, 100};
    Vec2 pivot{0.5f, 0.5f};
};

}  // namespace platform
