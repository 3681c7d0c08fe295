#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/Component.hpp"
#include "platform/core/Math.hpp"

namespace platform {

class Collider2D;

// A physics body that moves its object: velocity, mass, drag, gravity scale and forces.
class Rigidbody2D : public Behaviour<Rigidbody2D> {
  public:
    enum class Type { Dynamic, Kinematic, Static };

    Rigidbody2D();
    // A copy takes the settings; its body is made when it wakes.
    Rigidbody2D(const Rigidbody2D& o);
    Rigidbody2D& operator=(const Rigidbody2D&) = delete;
    ~Rigidbody2D() override;

    // Settings changed after the body woke take effect at the next physics step that visits it
    // (an awake body at once, a resting one once its object is touched, see Physics); a velocity
    // or a force is the world's at once and acts in that step.
    Type bodyType = Type::Dynamic;
    float mass = 1;
    float linearDrag = 0;
    bool freezeRotation = true;
    // May sleep once it has rested for half a second: the physics engine then skips it until a
    // force, a velocity or a new gravity scale wakes it. For the many bodies that come to rest.
    bool canSleep = false;

    float gravityScale() const { return gravityScale_; }
    void SetGravityScale(float g);
    Vec2 velocity() const;
    void SetVelocity(Vec2 v);
    // A force over the next physics step, in world axes or in the body's own (rotated) axes.
    void AddForce(Vec2 worldForce);
    void AddRelativeForce(Vec2 localForce);
    // Drops the forces added since the last physics step (none runs while the game is paused).
    void ClearForces();

    // True while the physics engine lets the resting body sleep (see canSleep).
    bool sleeping() const;

    void Awake() override;

  private:
    friend class Physics;
    friend class Collider2D;
    void ApplyMass();
    void ApplySettings();

    struct Handle;  // its Box2D body, internal/Box2D.hpp

    float gravityScale_ = 1;
    Vec2 pendingVelocity_{};
    std::unique_ptr<Handle> handle_;
    class Physics* physics_ = nullptr;
    uint32_t syncedVersion_ = 0;
    int slot_ = -1;  // its place in the physics' list while synced
    Type appliedType_ = Type::Dynamic;
    float appliedMass_ = 1;
    float appliedDrag_ = 0;
    bool appliedFreeze_ = true;
    bool appliedSleep_ = false;
};

}  // namespace platform
