/*
 * Keeps an object's place as local position, rotation and scale, and works out world values on
 * demand by recursing up through the parents. The world setters convert to local values and end in
 * the local setters, which raise version_ and queue the owner on the touch list. A change of scale
 * or parent queues the objects below as well.
 */
#include "platform/core/Transform.hpp"

#include <algorithm>

#include "platform/core/GameObject.hpp"
#include "platform/core/Scene.hpp"

namespace platform {
namespace {
// A zero parent scale gives local 0 instead of an infinity or NaN.
float SafeDiv(float a, float b) {
    return b == 0 ? 0 : a / b;
}
}  // namespace

Transform::~Transform() {
    // The list holds raw pointers, so a queued owner has to leave it before it dangles.
    if (queued_ && touchList_) std::erase(*touchList_, owner_);
}

void Transform::Touch(bool below) {
    // queued_ keeps an object to one entry; the descent below goes on regardless, since children
    // may not be queued yet.
    if (touchList_ && !queued_) {
        queued_ = true;
        touchList_->push_back(owner_);
    }
    if (!below) return;
    for (const auto& w : children_)
        if (auto child = w.lock()) child->transform().Touch(true);
}

void Transform::SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    ++version_;
    Touch();
}
void Transform::SetLocalRotation(float deg) {
    localRotation_ = deg;
    ++version_;
    Touch();
}
void Transform::SetLocalScale(Vec3 s) {
    localScale_ = s;
    ++version_;
    Touch(true);
}

GameObject* Transform::parent() const {
    // An expired parent counts as none, so the object then acts as a root.
    return parentRaw_ && !parent_.expired() ? parentRaw_ : nullptr;
}

Vec3 Transform::position() const {
    GameObject* p = parent();
    if (!p) return localPosition_;
    const Transform& pt = p->transform();
    Vec3 pp = pt.position();
    Vec3 ps = pt.lossyScale();
    // Scale first, then rotate, then add: local (1, 0) under a parent at (10, 0), scale 2, turned
    // 180 degrees, becomes (2, 0), (-2, 0), then world (8, 0).
    Vec2 off = platform::Rotate({localPosition_.x * ps.x, localPosition_.y * ps.y}, pt.rotation());
    return {pp.x + off.x, pp.y + off.y, pp.z + localPosition_.z * ps.z};
}

void Transform::SetPosition(Vec3 world) {
    GameObject* p = parent();
    if (!p) return SetLocalPosition(world);
    const Transform& pt = p->transform();
    Vec3 pp = pt.position();
    Vec3 ps = pt.lossyScale();
    // Undoes position() in reverse order: offset, rotation, then scale.
    Vec2 d = platform::Rotate({world.x - pp.x, world.y - pp.y}, -pt.rotation());
    SetLocalPosition({SafeDiv(d.x, ps.x), SafeDiv(d.y, ps.y), SafeDiv(world.z - pp.z, ps.z)});
}

float Transform::rotation() const {
    GameObject* p = parent();
    return p ? p->transform().rotation() + localRotation_ : localRotation_;
}

void Transform::SetRotation(float worldDeg) {
    GameObject* p = parent();
    SetLocalRotation(p ? worldDeg - p->transform().rotation() : worldDeg);
}

Vec3 Transform::lossyScale() const {
    GameObject* p = parent();
    if (!p) return localScale_;
    Vec3 ps = p->transform().lossyScale();
    return {ps.x * localScale_.x, ps.y * localScale_.y, ps.z * localScale_.z};
}

Vec2 Transform::up() const {
    return platform::Rotate({0, 1}, rotation());
}

void Transform::Translate(Vec2 d) {
    Vec3 p = position();
    SetPosition({p.x + d.x, p.y + d.y, p.z});
}

void Transform::SetParent(GameObject* newParent, bool keepWorld) {
    // World values are read before the links change, because afterwards they would be computed
    // through the new parent.
    Vec3 worldPos = position();
    float worldRot = rotation();
    Vec3 worldScale = lossyScale();
    if (GameObject* old = parent()) {
        auto& ch = old->transform().children_;
        ch.erase(std::remove_if(ch.begin(), ch.end(),
                                [&](const std::weak_ptr<GameObject>& w) { return w.lock().get() == owner_; }),
                 ch.end());
    }
    parent_.reset();
    parentRaw_ = nullptr;
    if (newParent) {
        parent_ = newParent->self_;
        parentRaw_ = newParent;
        newParent->transform().children_.push_back(owner_->self_);
    }
    if (keepWorld) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        if (newParent) {
            Vec3 ps = newParent->transform().lossyScale();
            SetLocalScale(
                {SafeDiv(worldScale.x, ps.x), SafeDiv(worldScale.y, ps.y), SafeDiv(worldScale.z, ps.z)});
        } else {
            SetLocalScale(worldScale);
        }
    }
    ++version_;
    // Under an active parent now: what rested under an inactive one may start.
    if (Scene& scene = owner_->scene(); !scene.dormant_.empty() && owner_->ActiveInHierarchy()) scene.Reawaken(*owner_);
    Touch(true);
}

int Transform::childCount() const {
    return int(children_.size());
}

GameObject* Transform::GetChild(int index) const {
    // An index in range can still give null, when the child has expired but its entry remains;
    // childCount counts such entries too.
    if (index < 0 || index >= int(children_.size())) return nullptr;
    return children_[size_t(index)].lock().get();
}

}  // namespace platform
