#pragma once

#include "platform/Component.hpp"
#include "platform/Math.hpp"
#include "platform/Ref.hpp"
#include "platform/Sequence.hpp"

namespace platform {
class Rigidbody2D;
}

namespace gulpo {

// Money of the money rain: glides in from beyond the border to a random height.
class MoneyMotor : public platform::Behaviour<MoneyMotor> {
  public:
    platform::Vec3 targetPosition{};
    float targetPositionY = 0;
    float speed = 1;

    void Start() override;
    void Update() override;
};

}  // namespace gulpo
