#include "platform/physics/Physics.hpp"

#include <box2d/box2d.h>

#include <algorithm>

#include "platform/physics/Collider2D.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/physics/Rigidbody2D.hpp"

namespace platform {

class Physics::ContactBuffer : public b2ContactListener {
  public:
    std::vector<Entry> begun;
    std::vector<std::pair<Collider2D*, Collider2D*>>* stillTouching = nullptr;
    void BeginContact(b2Contact* contact) override {
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        if (!fa->IsSensor() && !fb->IsSensor()) return;
        auto* a = reinterpret_cast<Collider2D*>(fa->GetUserData().pointer);
        auto* b = reinterpret_cast<Collider2D*>(fb->GetUserData().pointer);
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
};

Physics::Physics(Scene& scene)
    : scene_(scene),
      world_(std::make_unique<b2World>(b2Vec2(0, kGravity))),
      contacts_(std::make_unique<ContactBuffer>()) {
    contacts_->stillTouching = &stillTouching_;
    world_->SetContactListener(contacts_.get());
}

Physics::~Physics() {
    world_->SetContactListener(nullptr);
}

void Physics::Unregister(Rigidbody2D* rb) {
    std::erase(bodies_, rb);
}
void Physics::Unregister(Collider2D* c) {
    std::erase(staticColliders_, c);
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
        if (auto* rb = dynamic_cast<Rigidbody2D*>(c.get()); rb && rb->body_) {
            Unregister(rb);
            if (parked)
                rb->body_->SetEnabled(false);
            else
                Register(rb);  // the next step enables it again
        } else if (auto* col = dynamic_cast<Collider2D*>(c.get())) {
            if (parked && col->ownBody_)
                col->DropOwnBody();
            else if (!parked && col->ownBodyParked_ && !col->IsRemoved())
                col->MakeOwnBody();
        }
    }
}

void Physics::RebuildChanged(GameObject& o, b2Body* body) {
    (void)o;
    // The body's fixtures name their colliders; a rebuild replaces a fixture, so collect first.
    Collider2D* changed[8];
    int n = 0;
    for (b2Fixture* f = body->GetFixtureList(); f && n < 8; f = f->GetNext())
        if (auto* col = reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
            col && !col->IsRemoved() && col->NeedsRebuild())
            changed[n++] = col;
    for (int i = 0; i < n; ++i) changed[i]->AttachTo(body);
}

void Physics::SyncToBodies() {
    for (Rigidbody2D* rb : bodies_) {
        if (!rb->body_) continue;
        GameObject& o = rb->gameObject();
        bool live = Live(o);
        if (rb->body_->IsEnabled() != live) rb->body_->SetEnabled(live);
        rb->ApplySettings();
        RebuildChanged(o, rb->body_);
        uint32_t v = o.transform().version();
        if (v == rb->syncedVersion_) continue;
        Place(rb->body_, o.transform());
        if (!rb->body_->IsAwake()) rb->body_->SetAwake(true);  // moved by the game: contacts again
        rb->syncedVersion_ = v;
    }
    for (Collider2D* c : staticColliders_) {
        if (!c->ownBody_) continue;
        GameObject& o = c->gameObject();
        bool live = Live(o) && !c->IsRemoved();
        if (c->ownBody_->IsEnabled() != live) c->ownBody_->SetEnabled(live);
        if (c->NeedsRebuild()) c->AttachTo(c->ownBody_);
        uint32_t v = o.transform().version();
        if (v == c->syncedVersion_) continue;
        Place(c->ownBody_, o.transform());
        c->syncedVersion_ = v;
    }
}

void Physics::SyncFromBodies() {
    for (Rigidbody2D* rb : bodies_) {
        // A sleeping body has not moved since the last step.
        if (!rb->body_ || !rb->body_->IsEnabled() || !rb->body_->IsAwake() ||
            rb->bodyType == Rigidbody2D::Type::Static)
            continue;
        Transform& t = rb->gameObject().transform();
        b2Vec2 p = rb->body_->GetPosition();
        t.SetPosition({p.x, p.y, t.position().z});
        if (!rb->freezeRotation) t.SetRotation(rb->body_->GetAngle() / kDegToRad);
        rb->syncedVersion_ = t.version();
    }
}

void Physics::Deliver() {
    pending_.swap(contacts_->begun);
    contacts_->begun.clear();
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
    world_->Step(Scene::kFixedStep, 8, 3);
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
                    if (auto* c = reinterpret_cast<Collider2D*>(f->GetUserData().pointer)) found.push_back(c);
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
    world_->QueryAABB(&q, box);
    return q.found;
}

}  // namespace platform
