#pragma once

#ifdef __EMSCRIPTEN__

#include <string>
#include <vector>

#include "platform/services/Notifications.hpp"

namespace platform {

// Reminders where the page has a host that schedules them (the Android package's bridge, as
// Module.gulpoReminders): the host keeps them past the page's life and shows them at their fire
// time. A plain browser has no such host: see Available().
class PageNotifications : public Notifications {
  public:
    // Whether the page offers a host for reminders.
    static bool Available();

    void CancelAllDisplayed() override;
    void RegisterChannel(const NotificationChannel& channel) override;
    int Send(const Notification& notification, const std::string& channelId) override;
    NotificationStatus CheckStatus(int id) override;
    void CancelAll() override;
    std::vector<int> Known() const override;

  private:
    std::string channelName_;
};

}  // namespace platform

#endif
