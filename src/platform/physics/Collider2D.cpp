/*
 * Builds a Box2D fixture from the collider's settings and its object's scale. It goes on the
 * object's Rigidbody2D body or, without one, on a static body that the collider makes, registers
 * with Physics and destroys. AttachTo makes or resizes the fixture and records the values used,
 * which NeedsRebuild compares with the current ones at later steps.
 */
#include "platform/physics/Collider2D.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.hpp"
#include "platform/core/Scene.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/Rigidbody2D.hpp"
#include "platform/physics/internal/Box2D.hpp"

namespace platform {

Collider2D::Collider2D() : handle_(std::make_unique<Handle>()) {}

// Only the settings are copied. The copy starts with an empty handle and builds a fixture of its
// own when it wakes.
Collider2D::Collider2D(const Collider2D& o)
    : Behaviour<Collider2D>(o),
      shape(o.shape),
      size(o.size),
      radius(o.radius),
      offset(o.offset),
      isTrigger(o.isTrigger),
      handle_(std::make_unique<Handle>()) {}

// The own body leaves the physics' list before it is destroyed, so that list does not keep a
// dangling pointer.
Collider2D::~Collider2D() {
    Detach();
    if (handle_->ownBody) {
        physics_->Unregister(this);
        physics_->world_->box2d.DestroyBody(handle_->ownBody);
    }
}

void Collider2D::Detach() {
    if (b2Fixture* f = handle_->fixture) f->GetBody()->DestroyFixture(f);
    handle_->fixture = nullptr;
}

// Notes the pairs this fixture touches before it is destroyed. When the new fixture meets the same
// collider in the next step, BeginContact drops that pair; otherwise each rebuild would report the
// entry again.
void Collider2D::RememberTouching() {
    b2Fixture* mine = handle_->fixture;
    if (!mine || !physics_) return;
    for (b2ContactEdge* e = mine->GetBody()->GetContactList(); e; e = e->next) {
        b2Contact* c = e->contact;
        if (!c->IsTouching() || (c->GetFixtureA() != mine && c->GetFixtureB() != mine)) continue;
        b2Fixture* other = c->GetFixtureA() == mine ? c->GetFixtureB() : c->GetFixtureA();
        if (Collider2D* o = ColliderOf(other))
            physics_->stillTouching_.push_back({this, o});
    }
}

void Collider2D::Awake() {
    physics_ = &Physics::Of(scene());
    // The fixture is already there when the rigid body woke first and attached it.
    if (handle_->fixture) return;
    if (auto* rb = gameObject().GetComponent<Rigidbody2D>()) {
        if (rb->handle_->body) {
            AttachTo(rb);
            rb->ApplyMass();
        }
        return;  // a body not yet made attaches its colliders when it wakes
    }
    MakeOwnBody();
}

// The body must exist before Register, which stores its pointer. Taking the version here spares
// the next step from placing the body again.
void Collider2D::MakeOwnBody() {
    b2BodyDef def;
    def.type = b2_staticBody;
    Vec3 p = transform().position();
    def.position.Set(p.x, p.y);
    def.angle = transform().rotation() * kDegToRad;
    handle_->ownBody = physics_->world_->box2d.CreateBody(&def);
    ownBodyParked_ = false;
    physics_->Register(this);
    syncedVersion_ = transform().version();
    AttachTo(nullptr);
}

// ownBodyParked_ tells SetParked to make the body again later. Touching pairs are not remembered
// here, so contacts after the return count as new entries.
void Collider2D::DropOwnBody() {
    if (!handle_->ownBody) return;
    physics_->Unregister(this);
    handle_->fixture = nullptr;  // goes with the body
    physics_->world_->box2d.DestroyBody(handle_->ownBody);
    handle_->ownBody = nullptr;
    ownBodyParked_ = true;
}

bool Collider2D::NeedsRebuild() const {
    return builtScale_ != transform().lossyScale() || builtShape_ != shape || builtSize_ != size ||
           builtRadius_ != radius || builtOffset_ != offset || builtTrigger_ != isTrigger;
}

void Collider2D::AttachTo(Rigidbody2D* rb) {
    if (!physics_) physics_ = &Physics::Of(scene());
    b2Body* body = rb ? rb->handle_->body : handle_->ownBody;
    // A shape that only changed its size (a pulsing pickup) is resized where it is: its
    // contacts go on, and nothing is destroyed and made again.
    const bool inPlace = handle_->fixture && handle_->fixture->GetBody() == body && builtShape_ == shape &&
                         builtTrigger_ == isTrigger;
    // Box and circle are different Box2D classes, so the casts below need an unchanged kind; a
    // changed trigger setting also takes a new fixture.
    if (!inPlace) {
        RememberTouching();
        Detach();
    }
    Vec3 s = transform().lossyScale();
    builtScale_ = s;
    builtShape_ = shape;
    builtSize_ = size;
    builtRadius_ = radius;
    builtOffset_ = offset;
    builtTrigger_ = isTrigger;
    // Sizes use the absolute scale and the offset the signed one: with x scale -2, size 1 and
    // offset 0.5, the half width is 1 and the centre -1. The lower limits keep a scale of 0 from
    // giving a shape without area.
    float sx = std::max(std::fabs(s.x), 1e-3f), sy = std::max(std::fabs(s.y), 1e-3f);
    b2Vec2 centre(offset.x * s.x, offset.y * s.y);
    if (inPlace) {
        b2Shape* built = handle_->fixture->GetShape();
        if (shape == Shape::Box) {
            static_cast<b2PolygonShape*>(built)->SetAsBox(std::max(size.x * sx * 0.5f, 1e-3f),
                                                          std::max(size.y * sy * 0.5f, 1e-3f), centre, 0);
        } else {
            auto* c = static_cast<b2CircleShape*>(built);
            c->m_radius = std::max(radius * std::max(sx, sy), 1e-3f);
            c->m_p = centre;
        }
        // The world's bounds of the shape follow at once, as a new fixture's would.
        body->SetTransform(body->GetPosition(), body->GetAngle());
        return;
    }
    b2PolygonShape box;
    b2CircleShape circle;
    b2FixtureDef def;
    if (shape == Shape::Box) {
        box.SetAsBox(std::max(size.x * sx * 0.5f, 1e-3f), std::max(size.y * sy * 0.5f, 1e-3f), centre, 0);
        def.shape = &box;
    } else {
        // A circle cannot become an ellipse, so the larger scale wins: radius 0.5 at scale (2, 3)
        // gives 1.5.
        circle.m_radius = std::max(radius * std::max(sx, sy), 1e-3f);
        circle.m_p = centre;
        def.shape = &circle;
    }
    def.isSensor = isTrigger;
    def.density = 1;
    def.friction = 0;
    // The way back from a fixture to its collider, for contacts and queries.
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    handle_->fixture = body->CreateFixture(&def);
    // CreateFixture recomputes the body's mass from the density, so the rigid body applies its own
    // again.
    if (auto* own = gameObject().GetComponent<Rigidbody2D>(); own && own->handle_->body == body) own->ApplyMass();
}

}  // namespace platform
