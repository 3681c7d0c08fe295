#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

#include "platform/core/Ref.hpp"
#include "platform/core/Sequence.hpp"

namespace platform {

class GameObject;
class Scene;
class Transform;

// The engine base of every component. Hooks are optional: on creation (Awake), before the first
// frame (Start), each frame (Update), after all frame updates (LateUpdate), each physics step
// (FixedUpdate) and on trigger entry.
class Component {
  public:
    Component() = default;
    // A copy carries the field values, never the owner or the lifecycle state.
    Component(const Component& o) : enabled(o.enabled) {}
    Component& operator=(const Component&) { return *this; }
    virtual ~Component() = default;

    virtual void Awake() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnTriggerEnter(GameObject& other) { (void)other; }
    virtual std::shared_ptr<Component> Clone() const = 0;

    // Which per-frame hooks this kind of component has; the scene calls only those, so a component
    // with nothing to do each frame costs nothing. Every hook unless the class says otherwise.
    enum Hook : unsigned { kUpdate = 1, kLateUpdate = 2, kFixedUpdate = 4, kAllHooks = 7 };
    virtual unsigned Hooks() const { return kAllHooks; }

    bool enabled = true;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Scene& scene() const;
    bool HasStarted() const { return started_; }
    bool IsRemoved() const { return removed_; }

    // Runs the sequence's first steps at once; it then lives as long as this component.
    void StartSequence(Sequence seq);
    // Calls fn once after the given seconds of game time.
    void Invoke(std::function<void()> fn, float seconds);

    template <class T>
    Ref<T> SelfRef() const {
        return Ref<T>(std::static_pointer_cast<T>(self_.lock()));
    }

  private:
    friend class GameObject;
    friend class Scene;
    GameObject* owner_ = nullptr;
    std::weak_ptr<Component> self_;
    uint64_t attachOrder_ = 0;  // order among all components attached, for the frame's order
    bool awoken_ = false;
    bool started_ = false;
    bool removed_ = false;
};

// CRTP helper that gives a component its deep copy through its copy constructor.
template <class T>
class Behaviour : public Component {
  public:
    std::shared_ptr<Component> Clone() const override {
        return std::make_shared<T>(static_cast<const T&>(*this));
    }
    // A hook T does not declare is still the base's: its member pointer is the base's type.
    // (Hooks are declared public, as the base declares them.)
    unsigned Hooks() const override {
        using Base = void (Component::*)();
        return (std::is_same_v<decltype(&T::Update), Base> ? 0u : unsigned(kUpdate)) |
               (std::is_same_v<decltype(&T::LateUpdate), Base> ? 0u : unsigned(kLateUpdate)) |
               (std::is_same_v<decltype(&T::FixedUpdate), Base> ? 0u : unsigned(kFixedUpdate));
    }
};

}  // namespace platform
