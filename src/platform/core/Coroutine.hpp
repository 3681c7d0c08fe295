#pragma once

// The coroutine support types under one name: the standard header where the library has it, the
// experimental one of older libc++ (the web build's) otherwise. The compiler side is the same.
#if __has_include(<coroutine>)
#include <coroutine>
namespace platform::coro {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace platform::coro
#else
#include <experimental/coroutine>
namespace platform::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace platform::coro
#endif
