/*
 * Keeps settings and velocity in plain fields until Awake builds a Box2D body, then routes
 * velocity, force and gravity calls straight to that body. The other settings are public fields,
 * so ApplySettings compares each with the value last applied and pushes only what differs. Until
 * Awake the body pointer is null; the methods test for that, except ApplySettings, which needs a
 * body.
 */
#include "platform/physics/Rigidbody2D.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/Scene.hpp"
#include "platform/physics/Collider2D.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/internal/Box2D.hpp"

namespace platform {
namespace {
b2BodyType ToBox2D(Rigidbody2D::Type t) {
    return t == Rigidbody2D::Type::Dynamic     ? b2_dynamicBody
           : t == Rigidbody2D::Type::Kinematic ? b2_kinematicBody
                                               : b2_staticBody;
}
}  // namespace

Rigidbody2D::Rigidbody2D() : handle_(std::make_unique<Handle>()) {}

// Reading velocity() carries a live body's current speed into the copy, to be set when the copy
// wakes. The slot and the applied values keep their defaults, as the copy has no body yet.
Rigidbody2D::Rigidbody2D(const Rigidbody2D& o)
    : Behaviour<Rigidbody2D>(o),
      bodyType(o.bodyType),
      mass(o.mass),
      linearDrag(o.linearDrag),
      freezeRotation(o.freezeRotation),
      canSleep(o.canSleep),
      gravityScale_(o.gravityScale_),
      pendingVelocity_(o.velocity()),
      handle_(std::make_unique<Handle>()) {}

Rigidbody2D::~Rigidbody2D() {
    b2Body* body = handle_->body;
    if (!body) return;
    // Fixtures die with the body; tell their colliders first.
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
        if (Collider2D* c = ColliderOf(f)) c->handle_->fixture = nullptr;
    // Must leave the step's list before the body dies, because that list holds the raw body
    // pointer.
    physics_->Unregister(this);
    physics_->world_->box2d.DestroyBody(body);
}

void Rigidbody2D::Awake() {
    physics_ = &Physics::Of(scene());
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
    handle_->body = physics_->world_->box2d.CreateBody(&def);
    physics_->Register(this);
    syncedVersion_ = transform().version();
    for (const auto& c : gameObject().components())
        if (auto* col = dynamic_cast<Collider2D*>(c.get()); col && !col->IsRemoved()) col->AttachTo(this);
    appliedType_ = bodyType;
    appliedDrag_ = linearDrag;
    appliedFreeze_ = freezeRotation;
    appliedSleep_ = canSleep;
    // Runs after the colliders attach: Box2D recomputes a body's mass when a fixture with density
    // is added, which would overwrite the mass set here.
    ApplyMass();
}

void Rigidbody2D::ApplySettings() {
    if (bodyType != appliedType_) {
        handle_->body->SetType(ToBox2D(bodyType));
        appliedType_ = bodyType;
        // SetType makes Box2D recompute the mass from the fixtures, so the chosen mass is put back
        // even if it did not change.
        ApplyMass();
    }
    if (mass != appliedMass_) ApplyMass();
    if (linearDrag != appliedDrag_) {
        handle_->body->SetLinearDamping(linearDrag);
        appliedDrag_ = linearDrag;
    }
    if (freezeRotation != appliedFreeze_) {
        handle_->body->SetFixedRotation(freezeRotation);
        appliedFreeze_ = freezeRotation;
    }
    if (canSleep != appliedSleep_) {
        handle_->body->SetSleepingAllowed(canSleep);
        appliedSleep_ = canSleep;
    }
}

void Rigidbody2D::ApplyMass() {
    // Recorded even for a body that is not dynamic, so ApplySettings does not retry at each visit;
    // a later switch to dynamic calls this again.
    appliedMass_ = mass;
    if (!handle_->body || bodyType != Type::Dynamic) return;
    b2MassData md;
    md.mass = mass > 0 ? mass : 1;
    md.center.SetZero();
    md.I = md.mass * 0.1f;
    handle_->body->SetMassData(&md);
}

void Rigidbody2D::SetGravityScale(float g) {
    // Compared before the field is overwritten, so setting the same scale again leaves a sleeping
    // body asleep.
    bool changed = g != gravityScale_;
    gravityScale_ = g;
    if (!handle_->body) return;
    handle_->body->SetGravityScale(g);
    // A resting body must fall again when its gravity comes back.
    if (changed && g != 0) handle_->body->SetAwake(true);
}

bool Rigidbody2D::sleeping() const {
    return handle_->body && !handle_->body->IsAwake();
}

Vec2 Rigidbody2D::velocity() const {
    if (!handle_->body) return pendingVelocity_;
    b2Vec2 v = handle_->body->GetLinearVelocity();
    return {v.x, v.y};
}

void Rigidbody2D::SetVelocity(Vec2 v) {
    if (!handle_->body) {
        pendingVelocity_ = v;
        return;
    }
    handle_->body->SetLinearVelocity(b2Vec2(v.x, v.y));
}

void Rigidbody2D::AddForce(Vec2 f) {
    // The true wakes a sleeping body, which would otherwise ignore the force. Before Awake the
    // force is dropped, not stored.
    if (handle_->body) handle_->body->ApplyForceToCenter(b2Vec2(f.x, f.y), true);
}

void Rigidbody2D::ClearForces() {
    b2Body* body = handle_->body;
    if (!body) return;
    // Box2D clears a body's forces only after a step or when the body is put to sleep.
    b2Vec2 v = body->GetLinearVelocity();
    float w = body->GetAngularVelocity();
    bool awake = body->IsAwake();
    // Sleep zeroes the velocities along with the forces, hence the save and restore around it. A
    // body that was asleep has zero velocity, and setting zero does not wake it.
    body->SetAwake(false);
    body->SetAwake(awake);
    body->SetLinearVelocity(v);
    body->SetAngularVelocity(w);
}

void Rigidbody2D::AddRelativeForce(Vec2 f) {
    // The game turns the object through its transform; use that angle, which is also the body's
    // by the next step.
    AddForce(Rotate(f, transform().rotation()));
}

}  // namespace platform
