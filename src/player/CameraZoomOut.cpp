/*
 * Starts the main camera at the minimum orthographic size and grows it on each Update while the
 * player's mode is "normal" or "car".
 */
#include "player/CameraZoomOut.hpp"

#include "platform/core/Scene.hpp"
#include "platform/render/Camera.hpp"
#include "player/PlayerMotor.hpp"
#include "state/Reference.hpp"

namespace gulpo {

void CameraZoomOut::Start() {
    if (platform::Camera* c = platform::Camera::Main(scene())) camera = c->SelfRef<platform::Camera>();
    camera->orthographicSize = cameraMinZoomOutValue;
}

void CameraZoomOut::Update() {
    const std::string& mode = Reference::Instance->PlayerMotor->GetMode();
    if (mode != "normal" && mode != "car") return;
    // The step is per call, not per second: 5 to 9 takes about 5000 updates.
    if (camera->orthographicSize < cameraMaxZoomOutValue) camera->orthographicSize += cameraZoomOutSpeed;
}

float CameraZoomOut::GetSize() const {
    return camera->orthographicSize;
}

void CameraZoomOut::Reset() {
    // Covers a reset before Start has found the camera.
    if (!camera)
        if (platform::Camera* c = platform::Camera::Main(scene())) camera = c->SelfRef<platform::Camera>();
    camera->orthographicSize = cameraMinZoomOutValue;
}

}  // namespace gulpo
