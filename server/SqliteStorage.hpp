#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Storage.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace leaderboard {

// Storage in one SQLite file in WAL mode: one command starts a working service. Writes go through
// one connection, one at a time; reads take one of a small pool of read connections, so they
// never wait for a write or for each other.
class SqliteStorage : public Storage {
  public:
    // busyMs: how long a query waits for another connection's lock before it is a storage error.
    // readers: read connections kept open.
    explicit SqliteStorage(std::string path, int busyMs = 5000, int readers = 8)
        : path_(std::move(path)), busyMs_(busyMs), readerCount_(readers) {}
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
    // Counts this storage's own writes: the service is the only writer of its file.
    bool BoardVersion(uint64_t& version) override {
        version = boardVersion_.load(std::memory_order_acquire);
        return true;
    }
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

  private:
    // A read connection with its own prepared statements, used by one caller at a time.
    struct Reader {
        sqlite3* db = nullptr;
        std::map<const char*, sqlite3_stmt*> statements;
        sqlite3_stmt* Statement(const char* sql);
    };
    // A reader borrowed from the pool for one call; null when the storage is not open.
    class Lease;
    Reader* Borrow();
    void GiveBack(Reader* r);
    bool OpenReaders(std::string& why);

    // A statement prepared once and reset after each use.
    sqlite3_stmt* Statement(const char* sql);
    bool Rows(sqlite3_stmt* st, int64_t firstRank, std::vector<Entry>& out);
    // Rebuilds the counts behind ranks when they do not add up to the board (a board from before
    // they were kept, or one written without them).
    bool CountBests(std::string& why);
    // Gives players from before names were unique their folded name, where no one holds it yet.
    bool FoldOldNames(std::string& why);
    // Gives a best table from before board entries showed a run's advantage its columns.
    bool AddAdvantageColumns(std::string& why);
    // The boards by period, beside the all-time one.
    bool AddPeriodTables(std::string& why);
    // The verified runs' paths, and the run behind each player's best of a day.
    bool AddPathTables(std::string& why);
    // Gives the best tables from before rows named their run a run column (empty for old rows).
    bool AddRunColumns(std::string& why);
    // Sets a run's outcome in the open transaction; the run's player, or empty when unknown.
    // Only a pending run takes an outcome (`wrote`); false when the backend failed or there is no
    // such run.
    bool SetRunOutcome(const std::string& id, const std::string& status, int64_t score, const std::string& reason,
                       std::string& player, bool& wrote);
    bool RaisePeriodBest(const std::string& board, const std::string& period, const std::string& player,
                         int64_t score, int multiplier, int extraLives, const std::string& run);

    std::string path_;
    int busyMs_;
    sqlite3* db_ = nullptr;
    std::map<const char*, sqlite3_stmt*> statements_;
    std::mutex mutex_;
    int readerCount_;
    std::vector<std::unique_ptr<Reader>> readers_;
    std::vector<Reader*> idleReaders_;
    std::mutex readMutex_;
    std::condition_variable readerFree_;
    std::atomic<uint64_t> boardVersion_{0};
};

}  // namespace leaderboard
