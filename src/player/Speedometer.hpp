/*
 * Holds the dial's settings and references; Update needs target, while the label and arrow may
 * each be absent.
 */
#pragma once

#include "platform/core/Component.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Ref.hpp"
#include "platform/physics/Rigidbody2D.hpp"
#include "platform/ui/UIText.hpp"

namespace gulpo {

// The in-game dial: the player's horizontal speed in km/h.
class Speedometer : public platform::Behaviour<Speedometer> {
  public:
    platform::Ref<platform::Rigidbody2D> target;
    float maxSpeed = 260;
    // Needle angle at standstill; the next field is the angle at maxSpeed, with values between
    // interpolated.
    float minSpeedArrowAngle = 120;
    float maxSpeedArrowAngle = -120;
    platform::Ref<platform::UIText> speedLabel;
    platform::Ref<platform::GameObject> arrow;
    float speed = 0;

    void Update() override;
};

}  // namespace gulpo
