/*
 * Tries a controller rumble first and writes the request to the log only when that answers false.
 */
#include "platform/services/Vibration.hpp"

#include <string>

#include "platform/core/Log.hpp"
#include "platform/services/internal/ControllerRumble.hpp"

namespace platform {

void Vibration::Vibrate(int milliseconds) {
    if (ControllerRumble::Rumble(milliseconds)) return;
    Log::Info("Vibration: " + std::to_string(milliseconds) + " ms");
}

}  // namespace platform
