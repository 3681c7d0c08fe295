#pragma once

#include "platform/core/Component.hpp"
#include "platform/core/Math.hpp"
#include "platform/core/Ref.hpp"
#include "platform/core/Sequence.hpp"

namespace platform {
class Rigidbody2D;
}

namespace gulpo {

// The floating extra-score text: sinks a little and shrinks away; gone after 1.5 s.
class ExtraScoreMotor : public platform::Behaviour<ExtraScoreMotor> {
  public:
    float fontDescreaseSpeed = 0.02f;
    static constexpr float kSink = 30, kSinkSpeed = 4;
    float moveSpeed = 0;
    platform::Vec3 targetPosition{};

    void Start() override;
    void Update() override;
};

}  // namespace gulpo
