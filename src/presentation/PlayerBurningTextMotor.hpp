#pragma once

#include "platform/core/Component.hpp"
#include "platform/core/Math.hpp"
#include "platform/core/Ref.hpp"
#include "platform/core/Sequence.hpp"

namespace platform {
class Rigidbody2D;
}

namespace gulpo {

// The floating "-1" of the border burn: rises and drifts for a moment, then sinks; gone after 1 s.
class PlayerBurningTextMotor : public platform::Behaviour<PlayerBurningTextMotor> {
  public:
    platform::Vec3 targetPosition{};
    float speed = 5;
    float startY = 0;

    void Start() override;
    void Update() override;

  private:
    platform::Sequence EnableGoingUp();
};

}  // namespace gulpo
