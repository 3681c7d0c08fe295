/*
 * Looks the main camera up by tag on each call, caching nothing.
 */
#include "platform/render/Camera.hpp"

#include "platform/core/Scene.hpp"

namespace platform {

Camera* Camera::Main(const Scene& scene) {
    GameObject* o = scene.FindWithTag("MainCamera");
    return o ? o->GetComponent<Camera>() : nullptr;
}

}  // namespace platform
