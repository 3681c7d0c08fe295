#pragma once

#include "platform/core/Component.hpp"
#include "platform/core/Math.hpp"
#include "platform/core/Ref.hpp"
#include "platform/core/Sequence.hpp"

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
