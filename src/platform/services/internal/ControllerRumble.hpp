#pragma once

// The engine's own: only its sources (built with GULPO_ENGINE_INTERNAL) may include this header.
#ifndef GULPO_ENGINE_INTERNAL
#error "an engine-internal header, included from outside src/platform/"
#endif

namespace platform {

// Rumbles a device that can: an open game controller (or joystick) on the desktop, the phone
// itself in the browser. Answers false when there is none, so the caller can say so.
class ControllerRumble {
  public:
    static bool Rumble(int milliseconds);
};

}  // namespace platform
