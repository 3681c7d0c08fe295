#include "platform/physics/Collider2D.hpp"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/Rigidbody2D.hpp"
#include "platform/core/Scene.hpp"

namespace platform {

Collider2D::Collider2D(const Collider2D& o)
    : Behaviour<Collider2D>(o),
      shape(o.shape),
      size(o.size),
      radius(o.radius),
      offset(o.offset),
      isTrigger(o.isTrigger) {}

Collider2D::~Collider2D() {
    Detach();
    if (ownBody_) {
        physics_->Unregister(this);
        physics_->world().DestroyBody(ownBody_);
    }
}

void Collider2D::Detach() {
    if (fixture_) fixture_->GetBody()->DestroyFixture(fixture_);
    fixture_ = nullptr;
}

void Collider2D::RememberTouching() {
    if (!fixture_ || !physics_) return;
    for (b2ContactEdge* e = fixture_->GetBody()->GetContactList(); e; e = e->next) {
        b2Contact* c = e->contact;
        if (!c->IsTouching() || (c->GetFixtureA() != fixture_ && c->GetFixtureB() != fixture_)) continue;
        b2Fixture* other = c->GetFixtureA() == fixture_ ? c->GetFixtureB() : c->GetFixtureA();
        if (auto* o = reinterpret_cast<Collider2D*>(other->GetUserData().pointer))
            physics_->stillTouching_.push_back({this, o});
    }
}

void Collider2D::Awake() {
    physics_ = &scene().physics();
    if (fixture_) return;
    if (auto* rb = gameObject().GetComponent<Rigidbody2D>()) {
        if (rb->body_) {
            AttachTo(rb->body_);
            rb->ApplyMass();
        }
        return;  // a body not yet made attaches its colliders when it wakes
    }
    MakeOwnBody();
}

void Collider2D::MakeOwnBody() {
    b2BodyDef def;
    def.type = b2_staticBody;
    Vec3 p = transform().position();
    def.position.Set(p.x, p.y);
    def.angle = transform().rotation() * kDegToRad;
    ownBody_ = physics_->world().CreateBody(&def);
    ownBodyParked_ = false;
    physics_->Register(this);
    syncedVersion_ = transform().version();
    AttachTo(ownBody_);
}

void Collider2D::DropOwnBody() {
    if (!ownBody_) return;
    physics_->Unregister(this);
    fixture_ = nullptr;  // goes with the body
    physics_->world().DestroyBody(ownBody_);
    ownBody_ = nullptr;
    ownBodyParked_ = true;
}

bool Collider2D::NeedsRebuild() const {
    return builtScale_ != transform().lossyScale() || builtShape_ != shape || builtSize_ != size ||
           builtRadius_ != radius || builtOffset_ != offset || builtTrigger_ != isTrigger;
}

void Collider2D::AttachTo(b2Body* body) {
    if (!physics_) physics_ = &scene().physics();
    RememberTouching();
    Detach();
    Vec3 s = transform().lossyScale();
    builtScale_ = s;
    builtShape_ = shape;
    builtSize_ = size;
    builtRadius_ = radius;
    builtOffset_ = offset;
    builtTrigger_ = isTrigger;
    float sx = std::max(std::fabs(s.x), 1e-3f), sy = std::max(std::fabs(s.y), 1e-3f);
    b2Vec2 centre(offset.x * s.x, offset.y * s.y);
    b2PolygonShape box;
    b2CircleShape circle;
    b2FixtureDef def;
    if (shape == Shape::Box) {
        box.SetAsBox(std::max(size.x * sx * 0.5f, 1e-3f), std::max(size.y * sy * 0.5f, 1e-3f), centre, 0);
        def.shape = &box;
    } else {
        circle.m_radius = std::max(radius * std::max(sx, sy), 1e-3f);
        circle.m_p = centre;
        def.shape = &circle;
    }
    def.isSensor = isTrigger;
    def.density = 1;
    def.friction = 0;
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    fixture_ = body->CreateFixture(&def);
    if (auto* rb = gameObject().GetComponent<Rigidbody2D>(); rb && rb->body_ == body) rb->ApplyMass();
}

}  // namespace platform
