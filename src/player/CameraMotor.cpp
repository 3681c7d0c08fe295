/*
 * Places the camera relative to the player and works out the view's borders from its orthographic
 * size. LateUpdate moves it by follow mode; FollowHeight can set the horizontal mode's height
 * earlier, by the same zig-zag rule.
 */
#include "player/CameraMotor.hpp"

#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Text.hpp"
#include "platform/render/Camera.hpp"
#include "player/PlayerMotor.hpp"
#include "state/Reference.hpp"

namespace gulpo {

void CameraMotor::Start() {
    if (platform::GameObject* p = scene().FindWithTag("Player")) Player = p->ref();
}

// Borders lie 0.5 inside the edges: size 5 at height 0 gives a top of 4.5. An unknown name is
// logged and yields 0.
float CameraMotor::CalculateCameraBorder(const std::string& border) const {
    platform::Camera* cam = gameObject().GetComponent<platform::Camera>();
    if (!cam) throw platform::NullReference("NullReferenceException: CameraMotor without a camera");
    platform::Vec3 c = transform().position();
    float s = cam->orthographicSize;
    if (border == "top") return c.y + s - 0.5f;
    if (border == "bottom") return c.y - s + 0.5f;
    if (border == "right") return c.x + 2.056f * s - 0.5f;
    if (border == "left") return c.x - 2.056f * s + 0.5f;
    platform::Log::Error("VURKO! You fucked up");
    return 0;
}

void CameraMotor::FollowHeight() {
    if (stopInHorizontalMode || cameraFollowMode != "horizontal") return;
    bool zigZag = Reference::Instance->PlayerMotor->GetMode() == "zig_zag";
    platform::Vec3 c = transform().position();
    float y = zigZag ? -100.0f : 0.0f;
    if (c.y != y) transform().SetPosition({c.x, y, c.z});
}

// Lower case is needed because the mode is compared exactly.
void CameraMotor::SetCameraFollowMode(const std::string& mode) {
    cameraFollowMode = platform::ToLower(mode);
}

void CameraMotor::LateUpdate() {
    platform::Vec3 p = Player->transform().position();
    // At size 5 the borders are 19.56 apart, giving 3.912.
    extraHorizontalOffset = (CalculateCameraBorder("right") - CalculateCameraBorder("left")) / 5;
    float s = gameObject().GetComponent<platform::Camera>()->orthographicSize;
    if (!stopInHorizontalMode && cameraFollowMode == "horizontal") {
        bool zigZag = Reference::Instance->PlayerMotor->GetMode() == "zig_zag";
        transform().SetPosition({p.x + s + horiznontalOffset, zigZag ? -100.0f : 0.0f, -1});
    } else if (cameraFollowMode == "vertical") {
        // Unlike horizontal follow, this also tracks the player's height.
        transform().SetPosition({p.x + extraHorizontalOffset, p.y, -1});
    }
}

}  // namespace gulpo
