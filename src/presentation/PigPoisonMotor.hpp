#pragma once

#include "platform/core/Component.hpp"
#include "platform/core/Math.hpp"
#include "platform/core/Ref.hpp"
#include "platform/core/Sequence.hpp"

namespace platform {
class Rigidbody2D;
}

namespace gulpo {

// The floating poison-damage text; gone after 1 s.
class PigPoisonMotor : public platform::Behaviour<PigPoisonMotor> {
  public:
    platform::Vec3 targetPosition{};
    float speed = 0;

    void Start() override;
    void Update() override;
};

}  // namespace gulpo
