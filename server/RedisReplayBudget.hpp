#pragma once

#include <string>

namespace leaderboard {

class RedisStorage;

// The replay budget's ledgers in Redis (see ReplayBudget): each player's and each address's runs
// of the last hour with their cost, one ledger for all the processes, expiring with the hour.
class RedisReplayBudget {
  public:
    explicit RedisReplayBudget(RedisStorage& redis) : redis_(redis) {}

    // 1: reserved (or reserved before); 0: spent, wait `retryAfter` seconds; -1: Redis did not
    // answer. force: reserved whatever was spent. An empty address charges the player only.
    int Admit(const std::string& runId, const std::string& player, const std::string& address, double cost,
              double playerLimit, double addressLimit, double window, bool force, int& retryAfter);
    // The measured cost replaces the estimate; 0 refunds it. False when Redis did not answer.
    bool Settle(const std::string& runId, double cpuSeconds);

  private:
    RedisStorage& redis_;
};

}  // namespace leaderboard
