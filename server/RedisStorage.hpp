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
    // timeoutMs: how long a connection or a command may take before it is a storage error.
    explicit RedisStorage(std::string hostPort, int timeoutMs = 1000)
        : address_(std::move(hostPort)), timeoutMs_(timeoutMs) {}
    ~RedisStorage() override;

    const char* Kind() const override { return "redis"; }
    bool Ready(std::string& why) override;
    bool Ping(std::string& why) override;
    AddResult AddPlayer(const Player& p) override;
    using Storage::FindPlayer;
    Found FindPlayer(const std::string& id, Player& out) override;
    NameResult SetName(const std::string& id, const std::string& name) override;
    AddResult AddRun(const Run& run) override;
    using Storage::FindRun;
    Found FindRun(const std::string& id, Run& out) override;
    std::vector<Run> PendingRuns() override;
    bool PendingAfter(const std::string& after, int limit, std::vector<Run>& out) override;
    bool FinishRun(const std::string& id, const std::string& status, int64_t score, const std::string& reason,
                   int multiplier, int extraLives, bool* written = nullptr) override;
    bool Top(int limit, std::vector<Entry>& out) override;
    bool Around(const std::string& player, int limit, std::vector<Entry>& out) override;
    // One GET: a read of the top that finds its page built at this version costs one short round
    // trip, not the page's script.
    bool BoardVersion(uint64_t& version) override;
    bool AddPeriodScore(const std::string& board, const std::string& period, const std::string& player,
                        int64_t score, int multiplier, int extraLives, const std::string& run = "") override;
    bool FinishDailyRun(const std::string& id, const std::string& status, int64_t score, const std::string& reason,
                        int multiplier, int extraLives, const std::string& day, bool* written = nullptr) override;
    bool PeriodTop(const std::string& board, const std::string& period, int limit, std::vector<Entry>& out) override;
    bool PeriodAround(const std::string& board, const std::string& period, const std::string& player, int limit,
                      std::vector<Entry>& out) override;
    bool PrunePeriods(const std::string& board, const std::string& oldestKept) override;
    bool KeepPath(const std::string& runId, const std::string& player, const std::string& day, int64_t score,
                  const std::string& path) override;
    Found FindPath(const std::string& runId, std::string& path) override;
    bool DailyBestRuns(const std::string& day, const std::vector<std::string>& players,
                       std::vector<std::string>& runs) override;

    // The script that reads a page of the board (for comparing the service with Redis itself).
    static const char* PageScript();

    // A stored pending run that joins the replay stream, unless `backlog` runs wait there already
    // (0: no bound): then Error with `full` set, and nothing is kept.
    AddResult AddRunWithin(const Run& run, size_t backlog, bool& full);

    // One command's answer, reduced to what the service reads: an error flag, an integer, a
    // string or a list.
    struct Reply {
        bool ok = false;
        bool nil = false;
        long long integer = 0;
        std::string text;
        std::vector<Reply> items;
    };
    // One command on a pooled connection, for the parts of the service that share this Redis.
    Reply Call(const std::vector<std::string>& args);
    // A number as a script's argument, exact enough for rates and seconds.
    static std::string Number(double v);
    // Where pending runs wait for a replay (see ReplayStream).
    static constexpr const char* kReplayStream = "{gulpo}:replays";

  private:
    // Runs one command (arguments passed apart, never spliced into text) on a pooled connection.
    Reply Command(const std::vector<std::string>& args);
    redisContext* Connect(std::string& why);
    // A page of the board from rank `start`, or around `player` when it is not empty; one script.
    bool Page(int64_t start, int limit, const std::string& player, std::vector<Entry>& out);
    // A page of a period's board.
    bool PeriodRange(const std::string& board, const std::string& period, int64_t start, int limit,
                     std::vector<Entry>& out);
    // Players from before names were unique claim their folded name, where no one holds it yet.
    bool FoldOldNames(std::string& why);

    std::string address_, host_;
    int timeoutMs_;
    int port_ = 6379;
    std::mutex mutex_;
    std::vector<redisContext*> idle_;
};

}  // namespace leaderboard
