#pragma once

namespace platform {

// Device vibration: a game controller rumbles on the desktop, the phone buzzes in the browser;
// with no device that can, the request is written to the log.
class Vibration {
  public:
    static void Vibrate(int milliseconds);
};

}  // namespace platform
