#pragma once

#include "platform/core/Component.hpp"
#include "platform/core/Math.hpp"
#include "platform/core/Ref.hpp"
#include "platform/core/Sequence.hpp"

namespace platform {
class Rigidbody2D;
}

namespace gulpo {

// Fires a projectile from the player every shootTime seconds while it exists.
class WeaponShooter : public platform::Behaviour<WeaponShooter> {
  public:
    float shootTime = 0.2f;

    void Start() override;

  private:
    platform::Sequence Shoot();
};

}  // namespace gulpo
