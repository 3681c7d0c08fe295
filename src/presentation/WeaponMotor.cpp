/*
 * Gives a projectile a random tilt and starting force, then pushes it along that tilt frame after
 * frame.
 */
#include "presentation/WeaponMotor.hpp"

#include "platform/core/Scene.hpp"
#include "platform/physics/Rigidbody2D.hpp"

namespace gulpo {

void WeaponMotor::Start() {
    rb = gameObject().GetRef<platform::Rigidbody2D>();
    direction = {1, 0, 0};
    transform().SetRotation(float(scene().random().Range(-45, 44)));
    speed = float(scene().random().Range(5000, 9999));
    scene().Destroy(gameObject(), 2);
}

void WeaponMotor::Update() {
    float dt = scene().deltaTime();
    // Relative force follows the object's rotation, so direction stays {1, 0, 0}.
    rb->AddRelativeForce({direction.x * dt * speed, direction.y * dt * speed});
    speed += acceleration;
}

}  // namespace gulpo
