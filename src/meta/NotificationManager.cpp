/*
 * Books the reminder through the wired notification service, registering the channel before
 * anything is sent on it.
 */
#include "meta/NotificationManager.hpp"

#include "platform/core/LocalClock.hpp"

namespace gulpo {

platform::Notifications& NotificationManager::Service() {
    // The fallback lets callers skip a null test.
    return service ? *service : none_;
}

void NotificationManager::ScheduleReminder() {
    platform::Notifications& n = Service();
    n.CancelAllDisplayed();
    n.RegisterChannel({kChannelId, "Notification Channel", "Reminder Notification", 3});
    platform::Notification reminder{
        "Vrijeme je da se odigra jedna role?!",
        "Ajde rodajk sta radis to , upadaj Mozda pokreni tocak da vidimo stas dobiti!!",
        platform::LocalClock::NowTicks() + kDelayTicks,
    };
    lastId_ = n.Send(reminder, kChannelId);
    // The cancel covers the new reminder too, so it is sent again and lastId_ follows the second
    // one.
    if (n.CheckStatus(lastId_) == platform::NotificationStatus::Scheduled) {
        n.CancelAll();
        lastId_ = n.Send(reminder, kChannelId);
    }
}

}  // namespace gulpo
