#include "platform/input/InputDevices.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace platform {

bool InputDevices::HasMouseAndKeyboard() {
#ifdef __EMSCRIPTEN__
    // Under Node.js (the headless replays) there is no window: no mouse either.
    return EM_ASM_INT({
        return typeof window !== 'undefined' && window.matchMedia &&
            window.matchMedia('(any-pointer: fine)').matches ? 1 : 0;
    }) != 0;
#else
    return true;
#endif
}

}  // namespace platform
