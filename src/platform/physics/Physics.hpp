#pragma once

#include <memory>
#include <vector>

#include "platform/core/Math.hpp"
#include "platform/core/Ref.hpp"
#include "platform/core/Scene.hpp"

class b2World;
class b2Body;

namespace platform {

class Collider2D;
class Rigidbody2D;

// The 2D physics world of a scene, stepped at the fixed step. Trigger entries found during a
// step are buffered and delivered after it, one by one, to both objects' components.
class Physics : public FrameSystem {
  public:
    explicit Physics(Scene& scene);
    ~Physics() override;

    b2World& world() { return *world_; }
    void OnPhysicsStep() override;

    // A parked object's bodies leave the world's work (disabled, not synced) until unparked.
    void SetParked(GameObject& o, bool parked);

    // Every collider whose shape overlaps the circle.
    std::vector<Collider2D*> OverlapCircle(Vec2 center, float radius) const;

    static constexpr float kGravity = -9.81f;

  private:
    friend class Rigidbody2D;
    friend class Collider2D;
    class ContactBuffer;
    struct Entry {
        Ref<Collider2D> a, b;
    };

    void Register(Rigidbody2D* rb) { bodies_.push_back(rb); }
    void Unregister(Rigidbody2D* rb);
    void Register(Collider2D* c) { staticColliders_.push_back(c); }
    void Unregister(Collider2D* c);
    void SyncToBodies();
    static void RebuildChanged(GameObject& o, b2Body* body);
    void SyncFromBodies();
    void Deliver();

    Scene& scene_;
    std::unique_ptr<b2World> world_;
    std::unique_ptr<ContactBuffer> contacts_;
    std::vector<Rigidbody2D*> bodies_;
    std::vector<Collider2D*> staticColliders_;
    std::vector<Entry> pending_;
    // Pairs that touched before a shape was rebuilt: their new contact is no new entry.
    std::vector<std::pair<Collider2D*, Collider2D*>> stillTouching_;
};

}  // namespace platform
