#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
    int importance = 3;  // none 0, low 2, default 3, high 4
};

struct Notification {
    std::string title;
    std::string text;
    int64_t fireTime = 0;  // local clock ticks (LocalClock)
};

enum class NotificationStatus { Unavailable = -1, Undetermined = 0, Scheduled = 1, Delivered = 2 };

// Local notifications scheduled for later: they appear at their fire time even when the game has
// been closed by then.
class Notifications {
  public:
    virtual ~Notifications() = default;

    virtual void CancelAllDisplayed() = 0;
    virtual void RegisterChannel(const NotificationChannel& channel) = 0;
    // Schedules the notification; answers its identifier (-1 when nothing was scheduled).
    virtual int Send(const Notification& notification, const std::string& channelId) = 0;
    virtual NotificationStatus CheckStatus(int id) = 0;
    // Removes every scheduled and displayed notification of the game.
    virtual void CancelAll() = 0;

    // The identifiers of the notifications it knows of, oldest first.
    virtual std::vector<int> Known() const = 0;
};

// Where the platform offers no way to schedule: every status is "unavailable", one log line says
// so, and nothing else happens.
class UnavailableNotifications : public Notifications {
  public:
    explicit UnavailableNotifications(std::string why) : why_(std::move(why)) {}

    void CancelAllDisplayed() override {}
    void RegisterChannel(const NotificationChannel&) override {}
    int Send(const Notification& notification, const std::string& channelId) override;
    NotificationStatus CheckStatus(int) override { return NotificationStatus::Unavailable; }
    void CancelAll() override {}
    std::vector<int> Known() const override { return {}; }

  private:
    std::string why_;
    bool told_ = false;
};

}  // namespace platform
