/*
 * Holds the step and limits of the zoom; the current size is not stored here but lives in the
 * referenced camera, which GetSize reads.
 */
#pragma once

#include "platform/core/Component.hpp"
#include "platform/core/Ref.hpp"

namespace platform {
class Camera;
}

namespace gulpo {

// Widens the view slowly during a run.
class CameraZoomOut : public platform::Behaviour<CameraZoomOut> {
  public:
    void Start() override;
    void Update() override;
    float GetSize() const;
    void Reset();

  private:
    float cameraZoomOutSpeed = 0.0008f;
    float cameraMinZoomOutValue = 5;
    float cameraMaxZoomOutValue = 9;
    platform::Ref<platform::Camera> camera;
};

}  // namespace gulpo
