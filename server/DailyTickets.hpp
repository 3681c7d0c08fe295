#pragma once

#include <cstdint>
#include <string>

#include "meta/RunRecord.hpp"

namespace leaderboard {

// The daily challenge's tickets and admission. A daily run's world is everyone's, so its seed
// cannot bind it to its player: the ticket does, an HMAC-SHA256 of the player's id and the day
// under the service's key (a setting, never built in). The game fetches it ahead of time and
// keeps it, so a run flown offline still counts when it is sent in time.
class DailyTickets {
  public:
    // A run that crossed midnight (at most an hour) and was sent soon after still counts for the
    // day it started.
    static constexpr int64_t kGraceSeconds = 2 * 3600;

    explicit DailyTickets(std::string key) : key_(std::move(key)) {}
    bool enabled() const { return !key_.empty(); }

    // 64 hex digits.
    std::string Ticket(const std::string& playerId, const std::string& day) const;
    // Empty when the daily record may be played for this player now; else why not.
    std::string Check(const gulpo::RunRecord& record, const std::string& playerId, int64_t now) const;
    // The days a ticket is given for at this moment: today, tomorrow (for a game that goes
    // offline), and yesterday within the grace.
    static bool TicketDay(const std::string& day, int64_t now);

    static std::string HmacSha256Hex(const std::string& key, const std::string& message);

  private:
    std::string key_;
};

}  // namespace leaderboard
