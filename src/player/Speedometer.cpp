/*
 * Turns the target's horizontal velocity into a label and a needle angle each frame.
 */
#include "player/Speedometer.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "platform/core/Math.hpp"

namespace gulpo {

void Speedometer::Update() {
    speed = target->velocity().x * 7.42f;
    if (speedLabel) {
        speedLabel->text = std::to_string(platform::TruncateToInt(speed)) + " km/h";
    }
    if (arrow) {
        // Clamped so the needle stays on the dial: at velocity 35 speed is 259.7, almost full
        // scale.
        float t = maxSpeed != 0 ? platform::Clamp01(speed / maxSpeed) : 0;
        arrow->transform().SetLocalRotation(minSpeedArrowAngle +
                                            (maxSpeedArrowAngle - minSpeedArrowAngle) * t);
    }
}

}  // namespace gulpo
