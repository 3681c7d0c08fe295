#pragma once

#include "platform/core/Component.hpp"
#include "platform/services/Notifications.hpp"

namespace gulpo {

// The reminder: at each start the game schedules one notification for 8 hours later, replacing
// the earlier ones once the platform reports the new one as scheduled.
class NotificationManager : public platform::Behaviour<NotificationManager> {
  public:
    static constexpr const char* kChannelId = "channel_id";
    static constexpr int64_t kDelayTicks = 8LL * 3600 * 10'000'000;  // 8 hours of 100-ns ticks

    // The platform's notification service, wired in the scene; without one, reminders are
    // unavailable.
    platform::Notifications* service = nullptr;

    void Start() override { ScheduleReminder(); }
    // What the start does; also for scripts.
    void ScheduleReminder();

    platform::Notifications& Service();
    int lastId() const { return lastId_; }

  private:
    int lastId_ = -1;
    platform::UnavailableNotifications none_{"no notification service"};
};

}  // namespace gulpo
