#include "platform/physics/Rigidbody2D.hpp"

#include <box2d/box2d.h>

#include "platform/physics/Collider2D.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/core/Scene.hpp"

namespace platform {
namespace {
b2BodyType ToBox2D(Rigidbody2D::Type t) {
    return t == Rigidbody2D::Type::Dynamic     ? b2_dynamicBody
           : t == Rigidbody2D::Type::Kinematic ? b2_kinematicBody
                                               : b2_staticBody;
}
}  // namespace

Rigidbody2D::Rigidbody2D(const Rigidbody2D& o)
    : Behaviour<Rigidbody2D>(o),
      bodyType(o.bodyType),
      mass(o.mass),
      linearDrag(o.linearDrag),
      freezeRotation(o.freezeRotation),
      canSleep(o.canSleep),
      gravityScale_(o.gravityScale_),
      pendingVelocity_(o.velocity()) {}

Rigidbody2D::~Rigidbody2D() {
    if (!body_) return;
    // Fixtures die with the body; tell their colliders first.
    for (b2Fixture* f = body_->GetFixtureList(); f; f = f->GetNext())
        if (auto* c = reinterpret_cast<Collider2D*>(f->GetUserData().pointer)) c->fixture_ = nullptr;
    physics_->Unregister(this);
    physics_->world().DestroyBody(body_);
}

void Rigidbody2D::Awake() {
    physics_ = &scene().physics();
    b2BodyDef def;
    def.type = ToBox2D(bodyType);
    Vec3 p = transform().position();
    def.position.Set(p.x, p.y);
    def.angle = transform().rotation() * kDegToRad;
    def.fixedRotation = freezeRotation;
    def.linearDamping = linearDrag;
    def.gravityScale = gravityScale_;
    def.allowSleep = canSleep;
    def.linearVelocity.Set(pendingVelocity_.x, pendingVelocity_.y);
    body_ = physics_->world().CreateBody(&def);
    physics_->Register(this);
    syncedVersion_ = transform().version();
    for (const auto& c : gameObject().components())
        if (auto* col = dynamic_cast<Collider2D*>(c.get()); col && !col->IsRemoved()) col->AttachTo(body_);
    appliedType_ = bodyType;
    appliedDrag_ = linearDrag;
    appliedFreeze_ = freezeRotation;
    appliedSleep_ = canSleep;
    ApplyMass();
}

void Rigidbody2D::ApplySettings() {
    if (bodyType != appliedType_) {
        body_->SetType(ToBox2D(bodyType));
        appliedType_ = bodyType;
        ApplyMass();
    }
    if (mass != appliedMass_) ApplyMass();
    if (linearDrag != appliedDrag_) {
        body_->SetLinearDamping(linearDrag);
        appliedDrag_ = linearDrag;
    }
    if (freezeRotation != appliedFreeze_) {
        body_->SetFixedRotation(freezeRotation);
        appliedFreeze_ = freezeRotation;
    }
    if (canSleep != appliedSleep_) {
        body_->SetSleepingAllowed(canSleep);
        appliedSleep_ = canSleep;
    }
}

void Rigidbody2D::ApplyMass() {
    appliedMass_ = mass;
    if (!body_ || bodyType != Type::Dynamic) return;
    b2MassData md;
    md.mass = mass > 0 ? mass : 1;
    md.center.SetZero();
    md.I = md.mass * 0.1f;
    body_->SetMassData(&md);
}

void Rigidbody2D::SetGravityScale(float g) {
    bool changed = g != gravityScale_;
    gravityScale_ = g;
    if (!body_) return;
    body_->SetGravityScale(g);
    // A resting body must fall again when its gravity comes back.
    if (changed && g != 0) body_->SetAwake(true);
}

bool Rigidbody2D::sleeping() const {
    return body_ && !body_->IsAwake();
}

Vec2 Rigidbody2D::velocity() const {
    if (!body_) return pendingVelocity_;
    b2Vec2 v = body_->GetLinearVelocity();
    return {v.x, v.y};
}

void Rigidbody2D::SetVelocity(Vec2 v) {
    if (!body_) {
        pendingVelocity_ = v;
        return;
    }
    body_->SetLinearVelocity(b2Vec2(v.x, v.y));
}

void Rigidbody2D::AddForce(Vec2 f) {
    if (body_) body_->ApplyForceToCenter(b2Vec2(f.x, f.y), true);
}

void Rigidbody2D::AddRelativeForce(Vec2 f) {
    // The game turns the object through its transform; use that angle, which is also the body's
    // by the next step.
    AddForce(Rotate(f, transform().rotation()));
}

}  // namespace platform
