#pragma once

#include "platform/Component.hpp"
#include "platform/GameObject.hpp"
#include "platform/Ref.hpp"
#include "platform/Rigidbody2D.hpp"
#include "platform/UIText.hpp"

namespace gulpo {

// The in-game dial: the player's horizontal speed in km/h.
class Speedometer : public platform::Behaviour<Speedometer> {
  public:
    platform::Ref<platform::Rigidbody2D> target;
    float maxSpeed = 260;
    float minSpeedArrowAngle = 120;
    float maxSpeedArrowAngle = -120;
    platform::Ref<platform::UIText> speedLabel;
    platform::Ref<platform::GameObject> arrow;
    float speed = 0;

    void Update() override;
};

}  // namespace gulpo
