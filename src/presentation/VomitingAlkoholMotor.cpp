#include "presentation/VomitingAlkoholMotor.hpp"

#include <cmath>

#include "platform/core/Scene.hpp"
#include "platform/physics/Rigidbody2D.hpp"
#include "player/PlayerMotor.hpp"
#include "state/Reference.hpp"

namespace gulpo {

void VomitingAlkoholMotor::Start() {
    rb = gameObject().GetRef<platform::Rigidbody2D>();
    platform::Random& rng = scene().random();
    direction = {rng.Range(-0.5f, 0.5f), rng.Range(0.5f, 1.0f)};
    float len = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    if (len > 0) direction = direction * (1 / len);
    int k = rng.Range(200, 599);
    rb->AddForce(direction * float(k));
}

void VomitingAlkoholMotor::Update() {
    // Once it lies still (no speed, no gravity, nothing to touch) nothing moves it again: the
    // motor leaves, so a thousand resting items cost the frame nothing.
    if (resting) return;
    if (transform().position().y <= Reference::Instance->PlayerMotor->MinY) {
        rb->SetVelocity({0, 0});
        rb->SetGravityScale(0);
        resting = true;
        gameObject().RemoveComponent(*this);
    }
}

}  // namespace gulpo
