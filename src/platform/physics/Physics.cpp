#include "platform/physics/Physics.hpp"

#include <algorithm>

#include "platform/core/GameObject.hpp"
#include "platform/physics/Collider2D.hpp"
#include "platform/physics/Rigidbody2D.hpp"
#include "platform/physics/internal/Box2D.hpp"

namespace platform {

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

Physics::~Physics() {
    world_->box2d.SetContactListener(nullptr);
}

int Physics::bodyCount() const {
    return world_->box2d.GetBodyCount();
}

void Physics::Register(Rigidbody2D* rb) {
    world_->bodies.push_back({rb, rb->handle_->body});
}
void Physics::Unregister(Rigidbody2D* rb) {
    std::erase_if(world_->bodies, [rb](const auto& e) { return e.first == rb; });
}
void Physics::Register(Collider2D* c) {
    world_->staticColliders.push_back({c, c->handle_->ownBody});
}
void Physics::Unregister(Collider2D* c) {
    std::erase_if(world_->staticColliders, [c](const auto& e) { return e.first == c; });
}

namespace {
bool Live(const GameObject& o) {
    return !o.IsBeingDestroyed() && o.ActiveInHierarchy();
}

void Place(b2Body* body, const Transform& t) {
    Vec3 p = t.position();
    body->SetTransform(b2Vec2(p.x, p.y), t.rotation() * kDegToRad);
}

}  // namespace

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

void Physics::SyncToBodies() {
    auto rebuildChanged = [](Rigidbody2D& rb, b2Body* body) {
        // The body's fixtures name their colliders; a rebuild replaces a fixture, so collect first.
        Collider2D* changed[8];
        int n = 0;
        for (b2Fixture* f = body->GetFixtureList(); f && n < 8; f = f->GetNext())
            if (Collider2D* col = ColliderOf(f); col && !col->IsRemoved() && col->NeedsRebuild()) changed[n++] = col;
        for (int i = 0; i < n; ++i) changed[i]->AttachTo(&rb);
    };
    for (auto [rb, body] : world_->bodies) {
        if (!body) continue;
        GameObject& o = rb->gameObject();
        bool live = Live(o);
        if (body->IsEnabled() != live) body->SetEnabled(live);
        rb->ApplySettings();
        rebuildChanged(*rb, body);
        uint32_t v = o.transform().version();
        if (v == rb->syncedVersion_) continue;
        Place(body, o.transform());
        if (!body->IsAwake()) body->SetAwake(true);  // moved by the game: contacts again
        rb->syncedVersion_ = v;
    }
    for (auto [c, own] : world_->staticColliders) {
        if (!own) continue;
        GameObject& o = c->gameObject();
        bool live = Live(o) && !c->IsRemoved();
        if (own->IsEnabled() != live) own->SetEnabled(live);
        if (c->NeedsRebuild()) c->AttachTo(nullptr);
        uint32_t v = o.transform().version();
        if (v == c->syncedVersion_) continue;
        Place(own, o.transform());
        c->syncedVersion_ = v;
    }
}

void Physics::SyncFromBodies() {
    for (auto [rb, body] : world_->bodies) {
        // A sleeping body has not moved since the last step.
        if (!body || !body->IsEnabled() || !body->IsAwake() || rb->bodyType == Rigidbody2D::Type::Static) continue;
        Transform& t = rb->gameObject().transform();
        b2Vec2 p = body->GetPosition();
        t.SetPosition({p.x, p.y, t.position().z});
        if (!rb->freezeRotation) t.SetRotation(body->GetAngle() / kDegToRad);
        rb->syncedVersion_ = t.version();
    }
}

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
            for (size_t i = 0; i < to.components().size(); ++i) {
                auto c = to.components()[i];
                if (c->IsRemoved() || !c->enabled) continue;
                Scene::Guard("OnTriggerEnter", [&] { c->OnTriggerEnter(other); });
            }
        };
        send(oa, ob);
        if (e.b.Alive() && e.a.Alive()) send(ob, oa);
    }
    pending_.clear();
}

void Physics::OnPhysicsStep() {
    SyncToBodies();
    world_->box2d.Step(Scene::kFixedStep, kVelocityIterations, kPositionIterations);
    stillTouching_.clear();
    SyncFromBodies();
    Deliver();
}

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
                    break;
                }
            }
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
