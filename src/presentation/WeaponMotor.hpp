#pragma once

#include "platform/core/Component.hpp"
#include "platform/core/Math.hpp"
#include "platform/core/Ref.hpp"
#include "platform/core/Sequence.hpp"

namespace platform {
class Rigidbody2D;
}

namespace gulpo {

// One projectile of the power mode: pushed along its own x axis harder every frame; gone after 2 s.
class WeaponMotor : public platform::Behaviour<WeaponMotor> {
  public:
    platform::Vec3 direction{};
    platform::Ref<platform::Rigidbody2D> rb;
    float speed = 0;
    float acceleration = 50;

    void Start() override;
    void Update() override;
};

}  // namespace gulpo
