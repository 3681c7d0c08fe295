#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Math.hpp"

namespace platform {

class GameObject;

// Position, z rotation (degrees) and scale of a scene object, local to its parent.
class Transform {
  public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    Vec3 localPosition() const { return localPosition_; }
    float localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    void SetLocalPosition(Vec3 p);
    void SetLocalRotation(float deg);
    void SetLocalScale(Vec3 s);

    Vec3 position() const;
    void SetPosition(Vec3 world);
    // World z rotation in degrees.
    float rotation() const;
    void SetRotation(float worldDeg);
    void Rotate(float deg) { SetLocalRotation(localRotation_ + deg); }
    Vec3 lossyScale() const;
    // Unit vector of the object's own up direction in the world.
    Vec2 up() const;
    void Translate(Vec2 worldDelta);

    GameObject* parent() const;
    // Re-parents; keepWorld keeps the world position (as a UI element moved under a screen).
    void SetParent(GameObject* newParent, bool keepWorld = true);
    int childCount() const;
    GameObject* GetChild(int index) const;

    // Grows on every change; lets the physics body notice that game code moved the object.
    uint32_t version() const { return version_; }
    // The physics' list of objects to look at before its next step: a change of this transform
    // (its scale or parent: of the ones below it too) or of the object's activity puts the
    // object on it once, so resting bodies nobody touched are never visited.
    void WatchChanges(std::vector<GameObject*>* list) { touchList_ = list; }
    void Touch(bool below = false);
    void ClearTouched() { queued_ = false; }
    ~Transform();

  private:
    friend class GameObject;
    friend class Scene;
    GameObject* owner_;
    Vec3 localPosition_{};
    float localRotation_ = 0;
    Vec3 localScale_{1, 1, 1};
    std::weak_ptr<GameObject> parent_;
    // The same parent without the cost of locking: valid while parent_ has not expired.
    GameObject* parentRaw_ = nullptr;
    std::vector<std::weak_ptr<GameObject>> children_;
    uint32_t version_ = 0;
    std::vector<GameObject*>* touchList_ = nullptr;
    bool queued_ = false;
};

}  // namespace platform
