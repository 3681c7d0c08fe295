/*
 * Runs the scene's fixed physics step: changed transforms and settings go into the Box2D bodies,
 * the world steps, awake bodies are copied back to their objects, and trigger entries are
 * delivered. Rigid bodies and colliders with a body of their own have separate lists, each
 * parallel to a list of visit flags, with slot_ as the index into both. Changed transforms put
 * their objects on the touched list, which sets those flags, so resting bodies nobody changed are
 * skipped. Contacts are only buffered while the world steps, because Box2D is locked during its
 * callbacks.
 */
#include "platform/physics/Physics.hpp"

#include <algorithm>

#include "platform/core/GameObject.hpp"
#include "platform/physics/Collider2D.hpp"
#include "platform/physics/Rigidbody2D.hpp"
#include "platform/physics/internal/Box2D.hpp"

namespace platform {

// Keeps pairs in which at least one side is a sensor. A pair found in stillTouching, in either
// order, was touching before a rebuild, so it is used up instead of reported. The others are kept
// as references, not pointers, since a collider may be gone by the time they are delivered.
void Physics::ContactBuffer::BeginContact(b2Contact* contact) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    if (!fa->IsSensor() && !fb->IsSensor()) return;
    Collider2D* a = ColliderOf(fa);
    Collider2D* b = ColliderOf(fb);
    if (!a || !b) return;
    auto& st = *stillTouching;
    auto it = std::find_if(st.begin(), st.end(), [&](const auto& p) {
        return (p.first == a && p.second == b) || (p.first == b && p.second == a);
    });
    if (it != st.end()) {
        st.erase(it);
        return;
    }
    begun.push_back({a->SelfRef<Collider2D>(), b->SelfRef<Collider2D>()});
}

Physics::Physics(Scene& scene) : scene_(scene), world_(std::make_unique<World>()) {
    world_->contacts.stillTouching = &stillTouching_;
    world_->box2d.SetContactListener(&world_->contacts);
}

// The listener lives in the same World as the Box2D world, so it is taken off before either is
// destroyed.
Physics::~Physics() {
    world_->box2d.SetContactListener(nullptr);
}

int Physics::bodyCount() const {
    return world_->box2d.GetBodyCount();
}

int Physics::awakeBodyCount() const {
    int n = 0;
    for (const b2Body* b = world_->box2d.GetBodyList(); b; b = b->GetNext())
        n += b->IsAwake() && b->IsEnabled() && b->GetType() != b2_staticBody;
    return n;
}

// The flag starts at 1 so that the next step visits the new body even if nothing touches its
// object.
void Physics::Register(Rigidbody2D* rb) {
    rb->slot_ = int(world_->bodies.size());
    world_->bodies.push_back({rb, rb->handle_->body});
    world_->visitBody.push_back(1);
    rb->gameObject().transform().WatchChanges(&world_->touched);
}
// Erasing keeps the order of the rest, and each later slot moves down: with slots 0 to 3, removing
// 1 turns 2 and 3 into 1 and 2. Both lists must shrink together. A slot of -1 means not listed, so
// a second call does nothing.
void Physics::Unregister(Rigidbody2D* rb) {
    if (rb->slot_ < 0) return;
    const size_t at = size_t(rb->slot_);
    world_->bodies.erase(world_->bodies.begin() + long(at));
    world_->visitBody.erase(world_->visitBody.begin() + long(at));
    for (size_t i = at; i < world_->bodies.size(); ++i) world_->bodies[i].first->slot_ = int(i);
    rb->slot_ = -1;
}
void Physics::Register(Collider2D* c) {
    c->slot_ = int(world_->staticColliders.size());
    world_->staticColliders.push_back({c, c->handle_->ownBody});
    world_->visitStatic.push_back(1);
    c->gameObject().transform().WatchChanges(&world_->touched);
}
void Physics::Unregister(Collider2D* c) {
    if (c->slot_ < 0) return;
    const size_t at = size_t(c->slot_);
    world_->staticColliders.erase(world_->staticColliders.begin() + long(at));
    world_->visitStatic.erase(world_->visitStatic.begin() + long(at));
    for (size_t i = at; i < world_->staticColliders.size(); ++i) world_->staticColliders[i].first->slot_ = int(i);
    c->slot_ = -1;
}

namespace {
bool Live(const GameObject& o) {
    return !o.IsBeingDestroyed() && o.ActiveInHierarchy();
}

// Box2D has no z and takes radians, so z is dropped and the degrees are converted.
void Place(b2Body* body, const Transform& t) {
    Vec3 p = t.position();
    body->SetTransform(b2Vec2(p.x, p.y), t.rotation() * kDegToRad);
}

}  // namespace

// A parked rigid body keeps its Box2D body, disabled and off the list; a collider's own static
// body is destroyed and made again on return. Unregister runs in both directions, so a body that
// was still listed does not end up there twice.
void Physics::SetParked(GameObject& o, bool parked) {
    for (const auto& c : o.components()) {
        if (auto* rb = dynamic_cast<Rigidbody2D*>(c.get()); rb && rb->handle_->body) {
            Unregister(rb);
            if (parked)
                rb->handle_->body->SetEnabled(false);
            else
                Register(rb);  // the next step enables it again
        } else if (auto* col = dynamic_cast<Collider2D*>(c.get())) {
            if (parked && col->handle_->ownBody)
                col->DropOwnBody();
            else if (!parked && col->ownBodyParked_ && !col->IsRemoved())
                col->MakeOwnBody();
        }
    }
}

void Physics::SyncBody(size_t slot) {
    Rigidbody2D& rb = *world_->bodies[slot].first;
    b2Body* body = world_->bodies[slot].second;
    GameObject& o = rb.gameObject();
    bool live = Live(o);
    if (body->IsEnabled() != live) body->SetEnabled(live);
    rb.ApplySettings();
    // The body's fixtures name their colliders; a rebuild may replace a fixture, so collect first.
    Collider2D* changed[8];
    // One visit rebuilds at most 8 colliders; the others still answer true to NeedsRebuild at the
    // next visit.
    int n = 0;
    for (b2Fixture* f = body->GetFixtureList(); f && n < 8; f = f->GetNext())
        if (Collider2D* col = ColliderOf(f); col && !col->IsRemoved() && col->NeedsRebuild()) changed[n++] = col;
    for (int i = 0; i < n; ++i) changed[i]->AttachTo(&rb);
    // SyncFromBodies stores the version after its own writes, so a difference here means something
    // else changed the transform. Without this test a body would be put back to its object's place
    // at each visit.
    uint32_t v = o.transform().version();
    if (v == rb.syncedVersion_) return;
    Place(body, o.transform());
    if (!body->IsAwake()) body->SetAwake(true);  // moved by the game: contacts again
    rb.syncedVersion_ = v;
}

void Physics::SyncStatic(size_t slot) {
    Collider2D& c = *world_->staticColliders[slot].first;
    b2Body* own = world_->staticColliders[slot].second;
    GameObject& o = c.gameObject();
    bool live = Live(o) && !c.IsRemoved();
    if (own->IsEnabled() != live) own->SetEnabled(live);
    if (c.NeedsRebuild()) c.AttachTo(nullptr);
    uint32_t v = o.transform().version();
    if (v == c.syncedVersion_) return;
    // A collider the game moves step after step is a kinematic body from then on: the world
    // expects static ones to stay put.
    if (own->GetType() == b2_staticBody && c.placedStep_ + 1 == steps_) {
        // SetType destroys the body's contacts, so the touching pairs are noted first or they
        // would be reported as new entries.
        c.RememberTouching();
        own->SetType(b2_kinematicBody);
    }
    Place(own, o.transform());
    c.placedStep_ = steps_;
    c.syncedVersion_ = v;
}

void Physics::SyncToBodies() {
    World& w = *world_;
    for (GameObject* o : w.touched) {
        // Clearing the mark lets the next change put the object on the list again.
        o->transform().ClearTouched();
        for (const auto& comp : o->components()) {
            if (auto* rb = dynamic_cast<Rigidbody2D*>(comp.get())) {
                if (rb->slot_ >= 0) w.visitBody[size_t(rb->slot_)] = 1;
            } else if (auto* c = dynamic_cast<Collider2D*>(comp.get())) {
                if (c->slot_ >= 0) w.visitStatic[size_t(c->slot_)] = 1;
            }
        }
    }
    w.touched.clear();
    // In the lists' order, as the world has always seen them: its contacts are found in that order.
    for (size_t i = 0; i < w.bodies.size(); ++i) {
        auto [rb, body] = w.bodies[i];
        if (!body) continue;
        // Awake, enabled bodies are visited without a flag, which is how a changed setting on them
        // is noticed though it touches no transform.
        if (w.visitBody[i] || (body->IsAwake() && body->IsEnabled())) SyncBody(i);
        w.visitBody[i] = 0;
    }
    for (size_t i = 0; i < w.staticColliders.size(); ++i) {
        if (!w.visitStatic[i]) continue;
        w.visitStatic[i] = 0;
        if (w.staticColliders[i].second) SyncStatic(i);
    }
}

void Physics::SyncFromBodies() {
    // Moving an object to its awake body's place is no news to the next step, which visits the
    // awake bodies anyway: what this puts on the touched list is taken off again.
    std::vector<GameObject*>& touched = world_->touched;
    // Entries before this index are changes made by others and must stay for the next step.
    const size_t before = touched.size();
    for (auto [rb, body] : world_->bodies) {
        // A sleeping body has not moved since the last step.
        if (!body || !body->IsEnabled() || !body->IsAwake() || body->GetType() == b2_staticBody) continue;
        Transform& t = rb->gameObject().transform();
        b2Vec2 p = body->GetPosition();
        t.SetPosition({p.x, p.y, t.position().z});
        // Box2D's angle is in radians: about 1.5708 becomes 90 degrees. With freezeRotation the
        // object keeps the rotation it has.
        if (!rb->freezeRotation) t.SetRotation(body->GetAngle() / kDegToRad);
        rb->syncedVersion_ = t.version();
    }
    // The marks must be cleared along with the entries; an object still marked as queued but off
    // the list would not be listed at its next change.
    for (size_t i = before; i < touched.size(); ++i) touched[i]->transform().ClearTouched();
    touched.resize(before);
}

// Works on a swapped-out list, so handlers cannot change it through the contact buffer. A pair
// with a collider that has since gone is skipped.
void Physics::Deliver() {
    pending_.swap(world_->contacts.begun);
    world_->contacts.begun.clear();
    for (const Entry& e : pending_) {
        Collider2D* a = e.a.Get();
        Collider2D* b = e.b.Get();
        if (!a || !b) continue;
        GameObject& oa = a->gameObject();
        GameObject& ob = b->gameObject();
        auto send = [](GameObject& to, GameObject& other) {
            // The size is read again on each turn and the pointer copied, because a handler may
            // change the component list during the loop.
            for (size_t i = 0; i < to.components().size(); ++i) {
                auto c = to.components()[i];
                if (c->IsRemoved() || !c->enabled) continue;
                Scene::Guard("OnTriggerEnter", [&] { c->OnTriggerEnter(other); });
            }
        };
        send(oa, ob);
        // The first side's handlers may have destroyed either collider, so both are checked again
        // before the other side is told.
        if (e.b.Alive() && e.a.Alive()) send(ob, oa);
    }
    pending_.clear();
}

Physics& Physics::Of(Scene& scene) {
    if (Physics* p = scene.Find<Physics>()) return *p;
    return scene.Adopt(std::make_unique<Physics>(scene), true);
}

// The count goes up first because SyncStatic compares it with placedStep_. Remembered pairs last
// for this one step only: one that did not touch again is forgotten, so a later meeting counts as
// an entry. Delivery comes last, so handlers find the objects already at their new places.
void Physics::OnPhysicsStep() {
    ++steps_;
    SyncToBodies();
    world_->box2d.Step(Scene::kFixedStep, kVelocityIterations, kPositionIterations);
    stillTouching_.clear();
    SyncFromBodies();
    Deliver();
}

// The world first picks fixtures by bounds: centre (3, 2) with radius 1 asks for the box from (2,
// 1) to (4, 3). The exact shape test then drops those that only reach its corners. Triggers are
// included, and an object with two overlapping colliders appears once for each.
std::vector<Collider2D*> Physics::OverlapCircle(Vec2 center, float radius) const {
    struct Query : b2QueryCallback {
        b2CircleShape circle;
        b2Transform at;
        std::vector<Collider2D*> found;
        bool ReportFixture(b2Fixture* f) override {
            if (!f->GetBody()->IsEnabled()) return true;
            for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) {
                if (b2TestOverlap(&circle, 0, f->GetShape(), i, at, f->GetBody()->GetTransform())) {
                    if (Collider2D* c = ColliderOf(f)) found.push_back(c);
                    // One overlapping child is enough; going on could list the same collider
                    // twice.
                    break;
                }
            }
            // Returning true asks Box2D to go on to the next fixture.
            return true;
        }
    } q;
    q.circle.m_radius = radius;
    q.at.Set(b2Vec2(center.x, center.y), 0);
    b2AABB box;
    box.lowerBound = b2Vec2(center.x - radius, center.y - radius);
    box.upperBound = b2Vec2(center.x + radius, center.y + radius);
    world_->box2d.QueryAABB(&q, box);
    return q.found;
}

}  // namespace platform
