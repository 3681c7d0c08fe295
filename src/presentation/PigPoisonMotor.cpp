/*
 * Sends its object from where it stands towards a point 200 units lower and up to 100 to either
 * side, at a random rate, until it is destroyed.
 */
#include "presentation/PigPoisonMotor.hpp"

#include "platform/core/Scene.hpp"
#include "presentation/EaseTowards.hpp"

namespace gulpo {

void PigPoisonMotor::Start() {
    int i = scene().random().Range(-100, 99);
    platform::Vec3 p = transform().position();
    targetPosition = {p.x + float(i), p.y - 200, p.z};
    speed = scene().random().Range(1.0f, 5.0f);
    scene().Destroy(gameObject(), 1);
}

void PigPoisonMotor::Update() {
    transform().SetPosition(EaseTowards(transform().position(), targetPosition, speed * scene().deltaTime()));
}

}  // namespace gulpo
