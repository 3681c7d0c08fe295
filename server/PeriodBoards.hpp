#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "DailyTickets.hpp"
#include "Storage.hpp"
#include "Verifier.hpp"

namespace httplib {
struct Request;
}

namespace leaderboard {

// The boards by period beside the all-time one: the weekly board (ISO weeks, from Monday 00:00
// UTC) of ordinary runs and one board per daily challenge of its daily runs; their API answers,
// the daily tickets' answer, and where a verified run's score goes. Old periods are pruned as
// scores come in (Periods::kKeepDays, kKeepWeeks).
class PeriodBoards {
  public:
    // clock: seconds since 1970 UTC (the real clock when empty).
    PeriodBoards(Storage& storage, const DailyTickets& tickets, std::function<int64_t()> clock)
        : storage_(storage), tickets_(tickets), clock_(std::move(clock)) {}

    struct Answer {
        int status = 200;
        nlohmann::json body;
        bool storageDown = false;
        std::string text{};  // when set, the answer's body as it is (instead of `body`)
    };
    int64_t Now() const;
    // GET /v1/leaderboard?board=alltime|weekly|daily&period=...&limit=N&around=PLAYER
    Answer Board(const httplib::Request& req);
    // GET /v1/daily?day=YYYY-MM-DD (today by default): the player's ticket for that day.
    Answer Ticket(const std::string& playerId, const httplib::Request& req);
    // Stores a replay's outcome: a daily run's on its day's board, an ordinary one's on the
    // all-time board and, verified, on this week's. False when the storage failed.
    bool Finish(const std::string& runId, const std::string& recordText, const Verifier::Outcome& outcome,
                bool* written = nullptr);

    // GET /v1/runs/ID/path: a verified run's path (GhostPath text as JSON); 404 for any other.
    Answer Path(const std::string& runId);
    // GET /v1/runs/ID/record: a verified run's record as the game sent it, to watch, with its
    // build (a game of another build cannot play it exactly), player and verified score; 404 for
    // any other run.
    Answer Record(const std::string& runId);

    static nlohmann::json Entries(const std::vector<Storage::Entry>& rows);

  private:
    void KeepPath(const std::string& runId, const std::string& day, const Verifier::Outcome& o);

    Storage& storage_;
    const DailyTickets& tickets_;
    std::function<int64_t()> clock_;
};

}  // namespace leaderboard
