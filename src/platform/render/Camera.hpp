#pragma once

#include <string_view>

#include "platform/core/Component.hpp"
#include "platform/core/Math.hpp"

namespace platform {

class Scene;

// An orthographic camera: it shows 2 × orthographicSize world units of height, centred on its
// object's position; the view has the canvas's shape, so it shows 2 × size × aspect units of width.
class Camera : public Behaviour<Camera> {
  public:
    float orthographicSize = 5;
    Color background{0, 0, 0, 1};  // fills the view where nothing is drawn

    // The camera of the object tagged "MainCamera", or null.
    static Camera* Main(const Scene& scene);
};

}  // namespace platform
