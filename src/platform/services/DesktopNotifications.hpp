#pragma once

#ifndef __EMSCRIPTEN__

#include <cstdint>
#include <string>
#include <vector>

#include "platform/services/Notifications.hpp"

struct sd_bus;

namespace platform {

// Reminders on a Linux desktop. Each is a transient systemd user timer that, at its fire time,
// shows a freedesktop notification by running busctl with an argument vector (no shell), so it
// appears even when the game has been closed by then. The data folder keeps which timers are
// ours. Without a session bus, a systemd user manager on it, or busctl, every status is
// "unavailable" and one log line says why.
class DesktopNotifications : public Notifications {
  public:
    struct Config {
        std::string busAddress;  // empty: the user's session bus
        std::string dataDir;     // where the list of our reminders is kept
        std::string unitPrefix;  // names the desktop timers (empty: "reminder")
        std::string appName;     // the sender the desktop shows
    };

    explicit DesktopNotifications(Config config);
    ~DesktopNotifications() override;
    DesktopNotifications(const DesktopNotifications&) = delete;
    DesktopNotifications& operator=(const DesktopNotifications&) = delete;

    bool available() const { return why_.empty(); }
    const std::string& whyUnavailable() const { return why_; }

    void CancelAllDisplayed() override;
    void RegisterChannel(const NotificationChannel& channel) override;
    int Send(const Notification& notification, const std::string& channelId) override;
    NotificationStatus CheckStatus(int id) override;
    void CancelAll() override;
    std::vector<int> Known() const override;

    // The timer's unit name for a reminder (its service has the same name with ".service").
    std::string TimerUnit(int id) const;

  private:
    struct Reminder {
        int id;
        int64_t fireUnixSeconds;
    };
    void Load();
    void Store() const;
    std::string RecordsPath() const { return config_.dataDir + "/reminders.txt"; }
    std::string UnitStem(int id) const;

    Config config_;
    sd_bus* bus_ = nullptr;
    std::string why_;  // empty while available
    bool told_ = false;
    std::string notifier_;  // busctl's path
    std::string channelName_;
    std::vector<Reminder> reminders_;
    int nextId_ = 1;
};

}  // namespace platform

#endif
