#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "Storage.hpp"

struct redisContext;

namespace leaderboard {

// Storage on Redis: a sorted set for the board, hashes for players and runs. Every change is one
// atomic script, so any number of service processes can share one Redis. All keys share the hash
// tag {gulpo}, which keeps each script's keys together.
class RedisStorage : public Storage {
  public:
    explicit RedisStorage(std::string hostPort) : address_(std::move(hostPort)) {}
    ~RedisStorage() override;

    const char* Kind() const override { return "redis"; }
    bool Ready(std::string& why) override;
    bool AddPlayer(const Player& p) override;
    std::optional<Player> FindPlayer(const std::string& id) override;
    bool SetName(const std::string& id, const std::string& name) override;
    AddResult AddRun(const Run& run) override;
    std::optional<Run> FindRun(const std::string& id) override;
    std::vector<Run> PendingRuns() override;
    bool FinishRun(const std::string& id, const std::string& status, int64_t score,
                   const std::string& reason) override;
    std::vector<Entry> Top(int limit) override;
    std::vector<Entry> Around(const std::string& player, int limit) override;

    // One command's answer (public for the reply converter).
    struct Reply;

  private:
    // Runs one command (arguments passed apart, never spliced into text) on a pooled connection.
    Reply Command(const std::vector<std::string>& args);
    redisContext* Connect(std::string& why);
    std::vector<Entry> Range(int64_t start, int limit);

    std::string address_, host_;
    int port_ = 6379;
    std::mutex mutex_;
    std::vector<redisContext*> idle_;
};

}  // namespace leaderboard
