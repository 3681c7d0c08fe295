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
    // busyMs: how long a query waits for another connection's lock before it is a storage error.
    explicit SqliteStorage(std::string path, int busyMs = 5000) : path_(std::move(path)), busyMs_(busyMs) {}
    ~SqliteStorage() override;

    const char* Kind() const override { return "sqlite"; }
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

  private:
    // A statement prepared once and reset after each use.
    sqlite3_stmt* Statement(const char* sql);
    bool Rows(sqlite3_stmt* st, int64_t firstRank, std::vector<Entry>& out);
    // Gives players from before names were unique their folded name, where no one holds it yet.
    bool FoldOldNames(std::string& why);
    // Gives a best table from before board entries showed a run's advantage its columns.
    bool AddAdvantageColumns(std::string& why);

    std::string path_;
    int busyMs_;
    sqlite3* db_ = nullptr;
    std::map<const char*, sqlite3_stmt*> statements_;
    std::mutex mutex_;
};

}  // namespace leaderboard
