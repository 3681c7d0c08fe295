#include "platform/input/InputDevices.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace platform {

bool InputDevices::HasMouseAndKeyboard() {
#ifdef __EMSCRIPTEN__
    return EM_ASM_INT({ return window.matchMedia && window.matchMedia('(any-pointer: fine)').matches ? 1 : 0; }) != 0;
#else
    return true;
#endif
}

}  // namespace platform
