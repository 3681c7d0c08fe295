#include "platform/services/internal/ControllerRumble.hpp"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace platform {

bool ControllerRumble::Rumble(int milliseconds) {
    if (milliseconds <= 0) return false;
#ifdef __EMSCRIPTEN__
    // The browser's vibration call; false where the page or the device cannot vibrate.
    int ok = EM_ASM_INT(
        {
            if (typeof navigator === "undefined" || !navigator.vibrate) return 0;
            return navigator.vibrate($0) ? 1 : 0;
        },
        milliseconds);
    return ok != 0;
#else
    // Only devices someone has already opened: the input layer owns opening and closing them.
    if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return false;
    const Uint32 length = Uint32(milliseconds);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        if (SDL_IsGameController(i))
            if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(id))
                if (SDL_GameControllerRumble(pad, 0xC000, 0xFFFF, length) == 0) return true;
        if (SDL_Joystick* stick = SDL_JoystickFromInstanceID(id))
            if (SDL_JoystickRumble(stick, 0xC000, 0xFFFF, length) == 0) return true;
    }
    return false;
#endif
}

}  // namespace platform
