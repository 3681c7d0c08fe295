/*
 * Rebuilds the bodies and fixtures of a physics world in a new Box2D world and steps that with the
 * constants the game's own step uses.
 */
#include "platform/physics/BareWorld.hpp"

#include "platform/core/Scene.hpp"
#include "platform/physics/internal/Box2D.hpp"

namespace platform {

BareWorld::BareWorld(const Physics& from) {
    const b2World& src = from.world_->box2d;
    world_ = std::make_unique<World>(src.GetGravity());
    // Box2D puts a new body at the head of its list, so the copy's list runs in the reverse order.
    for (const b2Body* b = src.GetBodyList(); b; b = b->GetNext()) {
        b2BodyDef d;
        d.type = b->GetType();
        d.position = b->GetPosition();
        d.angle = b->GetAngle();
        d.linearVelocity = b->GetLinearVelocity();
        d.angularVelocity = b->GetAngularVelocity();
        d.linearDamping = b->GetLinearDamping();
        d.angularDamping = b->GetAngularDamping();
        d.allowSleep = b->IsSleepingAllowed();
        d.awake = b->IsAwake();
        d.fixedRotation = b->IsFixedRotation();
        d.enabled = b->IsEnabled();
        d.gravityScale = b->GetGravityScale();
        b2Body* c = world_->box2d.CreateBody(&d);
        for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            b2FixtureDef fd;
            // CreateFixture clones the shape, so the source's may be passed as it is. No user data
            // is set: the copied fixtures do not lead back to colliders.
            fd.shape = f->GetShape();
            fd.isSensor = f->IsSensor();
            fd.density = f->GetDensity();
            fd.friction = f->GetFriction();
            c->CreateFixture(&fd);
        }
        b2MassData md;
        b->GetMassData(&md);
        // Creating fixtures computes the mass from their density, so the source's mass is set
        // last, over that result.
        if (d.type == b2_dynamicBody) c->SetMassData(&md);
    }
}

BareWorld::~BareWorld() = default;

void BareWorld::Step() {
    world_->box2d.Step(Scene::kFixedStep, kVelocityIterations, kPositionIterations);
}

int BareWorld::bodyCount() const {
    return world_->box2d.GetBodyCount();
}

}  // namespace platform
