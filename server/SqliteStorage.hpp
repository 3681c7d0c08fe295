#pragma once

#include <map>
#include <mutex>
#include <string>

#include "Storage.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace leaderboard {

// Storage in one SQLite file in WAL mode: one command starts a working service.
class SqliteStorage : public Storage {
  public:
    explicit SqliteStorage(std::string path) : path_(std::move(path)) {}
    ~SqliteStorage() override;

    const char* Kind() const override { return "sqlite"; }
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

  private:
    // A statement prepared once and reset after each use.
    sqlite3_stmt* Statement(const char* sql);
    std::vector<Entry> Rows(sqlite3_stmt* st, int64_t firstRank);

    std::string path_;
    sqlite3* db_ = nullptr;
    std::map<const char*, sqlite3_stmt*> statements_;
    std::mutex mutex_;
};

}  // namespace leaderboard
