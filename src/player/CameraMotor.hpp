#pragma once

#include <string>

#include "platform/core/Component.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Ref.hpp"

namespace gulpo {

// Keeps the player near the left of the view and defines the screen borders.
class CameraMotor : public platform::Behaviour<CameraMotor> {
  public:
    platform::Ref<platform::GameObject> Player;

    void Start() override;
    void LateUpdate() override;

    float CalculateCameraBorder(const std::string& border) const;
    void SetCameraFollowMode(const std::string& mode);
    const std::string& GetCameraFollowMode() const { return cameraFollowMode; }
    void StopInHorizontalMode(bool stop) { stopInHorizontalMode = stop; }
    void SetExtraHorizontalOffset(float value) { extraHorizontalOffset = value; }
    float ExtraHorizontalOffset() const { return extraHorizontalOffset; }

  private:
    float horiznontalOffset = 2.5f;
    float extraHorizontalOffset = 0;
    bool stopInHorizontalMode = false;
    std::string cameraFollowMode = "horizontal";
};

}  // namespace gulpo
