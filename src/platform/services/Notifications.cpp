/*
 * Logs why reminders cannot be scheduled on the first send only, and answers -1 every time.
 */
#include "platform/services/Notifications.hpp"

#include "platform/core/Log.hpp"

namespace platform {

int UnavailableNotifications::Send(const Notification&, const std::string&) {
    if (!told_) Log::Info("Notifications: unavailable (" + why_ + "); no reminder is scheduled");
    told_ = true;
    return -1;
}

}  // namespace platform
