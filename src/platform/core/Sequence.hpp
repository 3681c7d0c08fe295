#pragma once

#include <cstdint>
#include <utility>

#include "platform/core/Coroutine.hpp"

namespace platform {

class Scene;

// A timed sequence: a coroutine run on a component. Its first steps run at once when it is
// started; `co_await WaitSeconds{t}` waits in game time, `co_await EndOfFrame{}` until the end
// of the current frame. It ends silently when its component or object is removed.
class Sequence {
  public:
    struct promise_type {
        enum class Wait { None, Seconds, EndOfFrame };
        Wait wait = Wait::None;
        double until = 0;
        uint64_t frameOfWait = 0;
        Scene* scene = nullptr;

        Sequence get_return_object() {
            return Sequence(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() {
        if (h_) h_.destroy();
    }

    Handle Release() { return std::exchange(h_, {}); }

  private:
    explicit Sequence(Handle h) : h_(h) {}
    Handle h_;
};

struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

}  // namespace platform
