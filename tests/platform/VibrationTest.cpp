/*
 * Checks that a vibration request goes to an open game controller and is written to the log when
 * there is none, using a virtual SDL pad that is attached, opened, closed and detached in turn.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/core/Log.hpp"
#include "platform/services/Vibration.hpp"

namespace {

TEST(VibrationTest, WithNoDeviceTheRequestIsLogged) {
    platform::Log::SetEcho(false);
    platform::Log::Clear();
    platform::Vibration::Vibrate(100);
    EXPECT_TRUE(platform::Log::Contains("Vibration: 100 ms"));
}

// A virtual game controller from SDL itself, as a real pad would be opened by the input layer.
TEST(VibrationTest, AnOpenControllerRumbles) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    struct Seen {
        int calls = 0;
        Uint16 low = 0, high = 0;
    } seen;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "test pad";
    desc.userdata = &seen;
    // SDL takes a plain function pointer, so the lambda cannot capture and reaches the counters
    // through userdata; seen must therefore live until the pad is detached. Returning 0 tells SDL
    // that the rumble succeeded.
    desc.Rumble = [](void* user, Uint16 low, Uint16 high) {
        auto* s = static_cast<Seen*>(user);
        ++s->calls;
        s->low = low;
        s->high = high;
        return 0;
    };
    int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_GameController* pad = SDL_GameControllerOpen(index);
    ASSERT_NE(pad, nullptr) << SDL_GetError();

    platform::Log::Clear();
    platform::Vibration::Vibrate(100);
    EXPECT_GE(seen.calls, 1);
    EXPECT_GT(seen.high, 0);
    EXPECT_FALSE(platform::Log::Contains("Vibration:")) << "the pad took it";

    // Undone in reverse order of the setup, so that the last request finds no pad and falls back
    // to the log.
    SDL_GameControllerClose(pad);
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    platform::Log::Clear();
    platform::Vibration::Vibrate(100);
    EXPECT_TRUE(platform::Log::Contains("Vibration: 100 ms")) << "closed again: back to the log";
}

}  // namespace
