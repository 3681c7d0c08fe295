#pragma once

#include <memory>
#include <vector>

#include "platform/core/Math.hpp"
#include "platform/core/Ref.hpp"
#include "platform/core/Scene.hpp"

namespace platform {

class Collider2D;
class Rigidbody2D;

// The 2D physics world of a scene, stepped at the fixed step (step 3 of the frame, see Scene).
// - A step first hands the world what the game changed since the last one (moved transforms,
//   body settings, collider shapes and scale, objects activated, deactivated or destroyed), then
//   steps Box2D, then moves each awake body's object to where the world put it. Only awake
//   bodies and the objects the game touched (moved, scaled, re-parented, activated, deactivated
//   or destroyed) are visited: settings of a resting body or a static collider changed without
//   touching its object wait until it is touched or woken.
// - A trigger entry (either collider a trigger) found during a step is buffered and delivered
//   after it, to every enabled component of both objects (OnTriggerEnter), entry by entry. An
//   object destroyed by an earlier delivery still gets its later ones: removal waits for the end
//   of the frame. Staying inside enters once; a shape rebuilt while touching does not enter again.
class Physics : public FrameSystem {
  public:
    explicit Physics(Scene& scene);
    ~Physics() override;
    // The scene's physics world, made on first use; it steps before any other system.
    static Physics& Of(Scene& scene);

    void OnPhysicsStep() override;
    void OnParked(GameObject& o, bool parked) override { SetParked(o, parked); }

    // Bodies in the world, the colliders' own static ones included.
    int bodyCount() const;
    // Those of them the world is simulating now (not asleep, not disabled, not static).
    int awakeBodyCount() const;

    // Called by the scene's parking: a parked object's body is disabled and no longer synced, a
    // collider's own static body leaves the world; unparked, both take part again from the next
    // step, the body with the velocity it had.
    void SetParked(GameObject& o, bool parked);

    // Every collider whose shape overlaps the circle, where the last step left it (a shape moved
    // since is found at its old place); those parked or inactive at that step are not found.
    std::vector<Collider2D*> OverlapCircle(Vec2 center, float radius) const;

    static constexpr float kGravity = -9.81f;

  private:
    friend class Rigidbody2D;
    friend class Collider2D;
    friend class BareWorld;
    // Box2D's side, defined in internal/Box2D.hpp.
    class ContactBuffer;
    struct World;
    struct Entry {
        Ref<Collider2D> a, b;
    };

    // The bodies synced each step, in the world's list with their Box2D bodies beside them.
    void Register(Rigidbody2D* rb);
    void Unregister(Rigidbody2D* rb);
    void Register(Collider2D* c);
    void Unregister(Collider2D* c);
    void SyncToBodies();
    // By their slots in the world's lists.
    void SyncBody(size_t slot);
    void SyncStatic(size_t slot);
    void SyncFromBodies();
    void Deliver();

    Scene& scene_;
    std::unique_ptr<World> world_;
    std::vector<Entry> pending_;
    // Pairs that touched before a shape was rebuilt: their new contact is no new entry.
    std::vector<std::pair<Collider2D*, Collider2D*>> stillTouching_;
    uint64_t steps_ = 0;
};

}  // namespace platform
