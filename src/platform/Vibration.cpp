/*
 * Passes a vibration request to the controller rumble and logs its length only when Rumble returns
 * false.
 */
#include "platform/Vibration.hpp"

#include <string>

#include "platform/Log.hpp"
#include "platform/services/ControllerRumble.hpp"

namespace platform {

void Vibration::Vibrate(int milliseconds) {
    if (ControllerRumble::Rumble(milliseconds)) return;
    Log::Info("Vibration: " + std::to_string(milliseconds) + " ms");
}

}  // namespace platform
