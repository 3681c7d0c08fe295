/*
 * Keeps an object's active state and its component list. Activating or attaching reaches the
 * scene's awake calls only when the object and all its ancestors are active. RemoveComponent
 * merely marks and disables, so the component stays in the list when it returns.
 */
#include "platform/core/GameObject.hpp"

#include "platform/core/Scene.hpp"

namespace platform {

GameObject::GameObject(Scene& scene, std::string n, uint64_t serial)
    : name(std::move(n)), scene_(&scene), transform_(*this), serial_(serial) {}

void GameObject::SetActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    transform_.Touch(true);
    if (active && ActiveInHierarchy()) {
        scene_->Reawaken(*this);
        scene_->AwakeTree(*this);
    }
}

bool GameObject::ActiveInHierarchy() const {
    for (const GameObject* o = this; o; o = o->transform_.parent())
        if (!o->active_) return false;
    return true;
}

void GameObject::Attach(std::shared_ptr<Component> c) {
    // These fields come before the awake call below, because transform(), scene() and SelfRef()
    // depend on them.
    c->owner_ = this;
    c->self_ = c;
    c->attachOrder_ = scene_->nextAttachOrder_++;
    components_.push_back(c);
    if (ActiveInHierarchy()) scene_->AwakeComponent(*c);
}

void GameObject::RemoveComponent(Component& c) {
    c.removed_ = true;
    c.enabled = false;
    transform_.Touch();
    componentsRemoved_ = true;
    scene_->anyPendingDestroy_ = true;
}

}  // namespace platform
