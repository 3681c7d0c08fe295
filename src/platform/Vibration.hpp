#pragma once

namespace platform {

// Device vibration. Phones buzz; on the desktop the request is written to the log.
class Vibration {
  public:
    static void Vibrate(int milliseconds);
};

}  // namespace platform
