#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/Component.hpp"
#include "platform/core/Math.hpp"

namespace platform {

class Rigidbody2D;

// A box or circle shape on its object, scaled with it. A trigger reports entries instead of
// colliding. Without a body on the same object it sits on a static body of its own.
class Collider2D : public Behaviour<Collider2D> {
  public:
    enum class Shape { Box, Circle };

    Collider2D();
    Collider2D(const Collider2D& o);
    Collider2D& operator=(const Collider2D&) = delete;
    ~Collider2D() override;

    Shape shape = Shape::Box;
    Vec2 size{1, 1};
    float radius = 0.5f;
    Vec2 offset{};
    bool isTrigger = false;

    void Awake() override;
    // True when the shape settings or the object's scale differ from the built fixture; settings
    // changed after the collider woke take effect at the next physics step that visits it: at
    // once on an awake body, else once its object is touched (see Physics). A change of size only
    // resizes the shape in place.
    bool NeedsRebuild() const;

  private:
    friend class Physics;
    friend class Rigidbody2D;
    struct Handle;  // its Box2D fixture and own body, internal/Box2D.hpp

    // Builds (or rebuilds) the fixture with the object's current scale, on the rigid body's Box2D
    // body or, given none, on its own static body.
    void AttachTo(Rigidbody2D* rb);
    // The static body of a collider without a Rigidbody2D: made on waking, taken out of the world
    // while its object is parked (a disabled body still costs the world's every step).
    void MakeOwnBody();
    void DropOwnBody();
    void Detach();
    void RememberTouching();

    std::unique_ptr<Handle> handle_;
    bool ownBodyParked_ = false;
    class Physics* physics_ = nullptr;
    Vec3 builtScale_{1, 1, 1};
    Shape builtShape_ = Shape::Box;
    Vec2 builtSize_{};
    float builtRadius_ = 0;
    Vec2 builtOffset_{};
    bool builtTrigger_ = false;
    uint32_t syncedVersion_ = 0;
    int slot_ = -1;  // its place in the physics' list while synced
    uint64_t placedStep_ = 0;  // the last step that moved its own body
};

}  // namespace platform
