#pragma once

namespace platform {

// Rumbles a device that can: an open game controller (or joystick) on the desktop, the phone
// itself in the browser. Answers false when there is none, so the caller can say so.
class ControllerRumble {
  public:
    static bool Rumble(int milliseconds);
};

}  // namespace platform
