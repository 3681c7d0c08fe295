#pragma once

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/Ref.hpp"
#include "platform/core/Transform.hpp"

namespace platform {

class Scene;

class GameObject {
  public:
    GameObject(Scene& scene, std::string name, uint64_t serial);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name;
    std::string tag;
    // A world object that may be parked once it is far behind the scene's parking line (see
    // Scene::parkingLine); copies take the flag.
    bool parkable = false;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene& scene() const { return *scene_; }

    bool activeSelf() const { return active_; }
    void SetActive(bool active);
    bool ActiveInHierarchy() const;
    bool CompareTag(std::string_view t) const { return tag == t; }
    // True once removal was asked for (it happens at the end of the frame).
    bool IsBeingDestroyed() const { return pendingDestroy_; }
    // Parked: far behind, it costs nothing per frame (no hooks, no body, not drawn); its tag, place
    // and components stay as they were, so finding and clearing it work as before.
    bool parked() const { return parked_; }

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto c = std::make_shared<T>(std::forward<Args>(args)...);
        T& ref = *c;
        Attach(c);
        return ref;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // The component a wiring needs; a missing one is a scene fault, reported as a NullReference.
    template <class T>
    T& Require() const {
        if (T* c = GetComponent<T>()) return *c;
        throw NullReference("NullReferenceException: " + name + " has no " + typeid(T).name());
    }
    template <class T>
    Ref<T> GetRef() const {
        for (const auto& c : components_)
            if (auto t = std::dynamic_pointer_cast<T>(c)) return Ref<T>(t);
        return {};
    }
    // The component stops at once and is taken off at the end of the frame; its sequences end with it.
    void RemoveComponent(Component& c);
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

    Ref<GameObject> ref() const { return Ref<GameObject>(self_.lock()); }
    uint64_t serial() const { return serial_; }

  private:
    friend class Scene;
    friend class Transform;
    void Attach(std::shared_ptr<Component> c);

    Scene* scene_;
    Transform transform_;
    bool active_ = true;
    bool pendingDestroy_ = false;
    bool componentsRemoved_ = false;
    bool parked_ = false;
    std::vector<std::shared_ptr<Component>> components_;
    std::weak_ptr<GameObject> self_;
    uint64_t serial_;
};

}  // namespace platform
