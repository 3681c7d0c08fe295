#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace platform {

// Thrown when code reaches through a reference to something that was never set or no longer
// exists. The engine catches it at the edge of every hook, logs it and skips the rest of that
// callback, so a wiring fault never takes the game down.
class NullReference : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A non-owning reference to an engine-owned thing (scene object, component, asset).
// It tells "no longer exists" once its target is removed.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const std::shared_ptr<T>& p) : ptr_(p) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& o) : ptr_(o.weak()) {}

    bool Alive() const { return !ptr_.expired(); }
    explicit operator bool() const { return Alive(); }

    T* Get() const { return ptr_.lock().get(); }
    T* operator->() const { return &Deref(); }
    T& operator*() const { return Deref(); }

    std::shared_ptr<T> Lock() const { return ptr_.lock(); }
    const std::weak_ptr<T>& weak() const { return ptr_; }

    friend bool operator==(const Ref& a, const Ref& b) {
        return !a.ptr_.owner_before(b.ptr_) && !b.ptr_.owner_before(a.ptr_);
    }
    bool operator==(const T* p) const { return Get() == p; }

  private:
    T& Deref() const {
        T* p = ptr_.lock().get();
        if (!p) throw NullReference(std::string("NullReferenceException: ") + typeid(T).name());
        return *p;
    }
    std::weak_ptr<T> ptr_;
};

}  // namespace platform
