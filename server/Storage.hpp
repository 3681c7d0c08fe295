#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace leaderboard {

// What the service keeps: players (a public id, a name and the hash of their token), submitted
// runs with their verification status, and each player's best verified score. Every backend
// answers the same way; the service holds no state of its own beyond one.
class Storage {
  public:
    struct Player {
        std::string id;
        std::string name;
        std::string tokenHash;  // hex SHA-256 of the token's secret
    };
    struct Run {
        std::string id;
        std::string player;
        std::string status;  // "pending", "verified" or "rejected"
        int64_t score = 0;   // the score the run claims (the verified one once verified)
        std::string reason;
        std::string record;  // the record as sent, kept for verification after a restart
    };
    struct Entry {
        int64_t rank = 0;
        std::string player;
        std::string name;
        int64_t score = 0;
        // What the best run started with: its multiplier and the extra lives it used.
        int multiplier = 1;
        int extraLives = 0;
        // The verified run that made the score, to watch; empty for a best kept before rows named it.
        std::string run{};
    };
    enum class AddResult { Added, Exists, Error };
    // A lookup tells "there is none" apart from "the backend failed": only the first is an answer.
    enum class Found { Yes, No, Error };
    enum class NameResult { Set, Taken, NoPlayer, Error };

    virtual ~Storage() = default;
    virtual const char* Kind() const = 0;
    // False with a reason when the backend cannot be reached or set up.
    virtual bool Ready(std::string& why) = 0;
    // One trivial round trip to the backend now; false with a reason when it fails.
    virtual bool Ping(std::string& why) = 0;

    // Every name is held by one player at most, compared as PlayerNames::Folded. Exists: the
    // name (or, never in practice, the id) is already held.
    virtual AddResult AddPlayer(const Player& p) = 0;
    virtual Found FindPlayer(const std::string& id, Player& out) = 0;
    virtual NameResult SetName(const std::string& id, const std::string& name) = 0;

    // A run id seen before is not added again (the caller answers with the stored run).
    virtual AddResult AddRun(const Run& run) = 0;
    virtual Found FindRun(const std::string& id, Run& out) = 0;
    virtual std::vector<Run> PendingRuns() = 0;
    // Up to `limit` pending runs whose ids come after `after`, in id order: the pending runs, however
    // many, read a page at a time. False when the backend failed.
    virtual bool PendingAfter(const std::string& after, int limit, std::vector<Run>& out) = 0;
    // Sets the run's outcome; a verified score also becomes the player's best if it is higher,
    // with the multiplier, the extra lives and the id of that run. Only a pending run takes an
    // outcome, so a run played twice (by two processes) keeps the first: `written` tells whether
    // this call stored it. False when the backend failed or there is no such run.
    virtual bool FinishRun(const std::string& id, const std::string& status, int64_t score,
                           const std::string& reason, int multiplier, int extraLives, bool* written = nullptr) = 0;

    // Best scores, highest first; equal scores in descending order of player id (as Redis orders).
    // False when the backend failed (the rows are then not the board).
    virtual bool Top(int limit, std::vector<Entry>& out) = 0;
    // A window of `limit` rows with the player in it (near its middle); empty if unranked.
    virtual bool Around(const std::string& player, int limit, std::vector<Entry>& out) = 0;
    // A number that changes with every write that may change the all-time board (a best, a name),
    // read before the board: a page built at one version stands until the next. False when the
    // storage keeps none (or failed to answer): the board is then read every time.
    virtual bool BoardVersion(uint64_t& version) {
        (void)version;
        return false;
    }

    // Boards by period beside the all-time one (see Periods): "weekly" with an ISO week and
    // "daily" with a challenge's day, each keeping every player's best of that period, ordered as
    // the all-time board. A period's board stays after it ends until PrunePeriods lets it go.
    // Raises the player's best of the period (never lowers it); `run` made it (empty: not known).
    virtual bool AddPeriodScore(const std::string& board, const std::string& period, const std::string& player,
                                int64_t score, int multiplier, int extraLives, const std::string& run = "") = 0;
    // A daily run's outcome: as FinishRun (only a pending run takes one), but a verified score
    // goes to its day's board only.
    virtual bool FinishDailyRun(const std::string& id, const std::string& status, int64_t score,
                                const std::string& reason, int multiplier, int extraLives, const std::string& day,
                                bool* written = nullptr) = 0;
    virtual bool PeriodTop(const std::string& board, const std::string& period, int limit,
                           std::vector<Entry>& out) = 0;
    virtual bool PeriodAround(const std::string& board, const std::string& period, const std::string& player,
                              int limit, std::vector<Entry>& out) = 0;
    // Forgets the board's periods that sort before `oldestKept`.
    virtual bool PrunePeriods(const std::string& board, const std::string& oldestKept) = 0;

    // A verified run's flight (GhostPath text), kept beside the run for ghosts. day: a daily run's
    // day (empty for others); its run then becomes the player's run of that day when its score
    // is above the one kept (a path of the day goes when its day's board is pruned).
    virtual bool KeepPath(const std::string& runId, const std::string& player, const std::string& day,
                          int64_t score, const std::string& path) = 0;
    virtual Found FindPath(const std::string& runId, std::string& path) = 0;
    // The run behind each player's best of a day, in the players' order; empty where none is kept.
    virtual bool DailyBestRuns(const std::string& day, const std::vector<std::string>& players,
                               std::vector<std::string>& runs) = 0;

    // For tools and tests: the player or run, or nothing when unknown or unreadable.
    std::optional<Player> FindPlayer(const std::string& id) {
        Player p;
        return FindPlayer(id, p) == Found::Yes ? std::optional<Player>(p) : std::nullopt;
    }
    std::optional<Run> FindRun(const std::string& id) {
        Run r;
        return FindRun(id, r) == Found::Yes ? std::optional<Run>(r) : std::nullopt;
    }
};

}  // namespace leaderboard
