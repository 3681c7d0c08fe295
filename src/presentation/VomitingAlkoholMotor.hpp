#pragma once

#include "platform/core/Component.hpp"
#include "platform/core/Math.hpp"
#include "platform/core/Ref.hpp"
#include "platform/core/Sequence.hpp"

namespace platform {
class Rigidbody2D;
}

namespace gulpo {

// One vomited item: thrown out of the player, it falls and stays on the bottom limit.
class VomitingAlkoholMotor : public platform::Behaviour<VomitingAlkoholMotor> {
  public:
    platform::Ref<platform::Rigidbody2D> rb;
    platform::Vec2 direction{};

    void Start() override;
    void Update() override;

  private:
    bool resting = false;
};

}  // namespace gulpo
