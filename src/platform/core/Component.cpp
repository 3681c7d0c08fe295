/*
 * Passes a component's requests on to its owner and the owner's scene; owner_ is null until
 * GameObject::Attach sets it, so nothing here may be called from a constructor.
 */
#include "platform/core/Component.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/Scene.hpp"

namespace platform {

Transform& Component::transform() const {
    return owner_->transform();
}
Scene& Component::scene() const {
    return owner_->scene();
}

void Component::StartSequence(Sequence seq) {
    owner_->scene().StartSequence(*this, std::move(seq));
}

namespace {
// fn is taken by value so that the coroutine frame owns it during the wait, long after Invoke has
// returned.
Sequence DelayedCall(std::function<void()> fn, float seconds) {
    co_await WaitSeconds{seconds};
    fn();
}
}  // namespace

void Component::Invoke(std::function<void()> fn, float seconds) {
    StartSequence(DelayedCall(std::move(fn), seconds));
}

}  // namespace platform
