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
    };
    enum class AddResult { Added, Exists, Error };

    virtual ~Storage() = default;
    virtual const char* Kind() const = 0;
    // False with a reason when the backend cannot be reached or set up.
    virtual bool Ready(std::string& why) = 0;

    virtual bool AddPlayer(const Player& p) = 0;
    virtual std::optional<Player> FindPlayer(const std::string& id) = 0;
    virtual bool SetName(const std::string& id, const std::string& name) = 0;

    // A run id seen before is not added again (the caller answers with the stored run).
    virtual AddResult AddRun(const Run& run) = 0;
    virtual std::optional<Run> FindRun(const std::string& id) = 0;
    virtual std::vector<Run> PendingRuns() = 0;
    // Sets the run's outcome; a verified score also becomes the player's best if it is higher.
    virtual bool FinishRun(const std::string& id, const std::string& status, int64_t score,
                           const std::string& reason) = 0;

    // Best scores, highest first; equal scores in descending order of player id (as Redis orders).
    virtual std::vector<Entry> Top(int limit) = 0;
    // A window of `limit` rows with the player in it (near its middle); empty if unranked.
    virtual std::vector<Entry> Around(const std::string& player, int limit) = 0;
};

}  // namespace leaderboard
