#include "platform/Vibration.hpp"

#include <string>

#include "platform/Log.hpp"

namespace platform {

void Vibration::Vibrate(int milliseconds) {
    Log::Info("Vibration: " + std::to_string(milliseconds) + " ms");
}

}  // namespace platform
