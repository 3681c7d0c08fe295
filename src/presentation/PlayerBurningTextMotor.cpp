/*
 * Lifts its object towards a point 200 units higher, then after 0.2 s swaps the target, so that
 * the same easing in Update brings it back towards its starting height.
 */
#include "presentation/PlayerBurningTextMotor.hpp"

#include "platform/core/Scene.hpp"
#include "presentation/EaseTowards.hpp"

namespace gulpo {

void PlayerBurningTextMotor::Start() {
    int i = scene().random().Range(-100, 99);
    platform::Vec3 p = transform().position();
    startY = p.y;
    targetPosition = {p.x + float(i), p.y + 200, p.z};
    StartSequence(EnableGoingUp());
    scene().Destroy(gameObject(), 1);
}

platform::Sequence PlayerBurningTextMotor::EnableGoingUp() {
    co_await platform::WaitSeconds{0.2f};
    // Falls back to where it rose from, inside the canvas.
    platform::Vec3 p = transform().position();
    // Takes the x reached so far, which ends the sideways drift.
    targetPosition = {p.x, startY, p.z};
}

void PlayerBurningTextMotor::Update() {
    transform().SetPosition(EaseTowards(transform().position(), targetPosition, speed * scene().deltaTime()));
}

}  // namespace gulpo
