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
    // In horizontal follow, the view takes the height for the player's mode at once, so borders
    // read before this frame's LateUpdate (the first frame of a run) are where the view will be.
    void FollowHeight();
    void SetCameraFollowMode(const std::string& mode);
    const std::string& GetCameraFollowMode() const { return cameraFollowMode; }
    void StopInHorizontalMode(bool stop) { stopInHorizontalMode = stop; }
    void SetExtraHorizontalOffset(float value) { extraHorizontalOffset = value; }
    float ExtraHorizontalOffset() const { return extraHorizontalOffset; }

  private:
    // Horizontal follow: the view's centre is this far, plus one orthographic size, ahead of the
    // player, in world units; its height stays 0 (-100 in zig-zag mode).
    float horiznontalOffset = 2.5f;
    // Vertical follow: the view's centre is this far ahead of the player, in world units; every
    // LateUpdate sets it to a fifth of the view's width before using it.
    float extraHorizontalOffset = 0;
    bool stopInHorizontalMode = false;             // the view stands still in horizontal follow
    std::string cameraFollowMode = "horizontal";   // "horizontal" or "vertical", lower case
};

}  // namespace gulpo
