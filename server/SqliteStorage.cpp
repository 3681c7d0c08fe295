#include "SqliteStorage.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <vector>

#include "PlayerNames.hpp"

namespace leaderboard {
namespace {

// Binds text parameters in order; every query takes its values only this way.
void Bind(sqlite3_stmt* st, int i, const std::string& v) {
    sqlite3_bind_text(st, i, v.c_str(), int(v.size()), SQLITE_TRANSIENT);
}
std::string Text(sqlite3_stmt* st, int col) {
    const unsigned char* t = sqlite3_column_text(st, col);
    return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(st, col))) : "";
}

// Resets a cached statement when the caller is done with it.
struct Use {
    sqlite3_stmt* st;
    ~Use() {
        if (st) {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
        }
    }
};

}  // namespace

SqliteStorage::~SqliteStorage() {
    std::lock_guard lock(mutex_);
    for (auto& [sql, st] : statements_) sqlite3_finalize(st);
    if (db_) sqlite3_close(db_);
}

bool SqliteStorage::Ready(std::string& why) {
    std::lock_guard lock(mutex_);
    if (db_) return true;
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        why = "cannot open the database " + path_ + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    sqlite3_busy_timeout(db_, busyMs_);
    const char* schema =
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
        "CREATE TABLE IF NOT EXISTS players(id TEXT PRIMARY KEY, name TEXT NOT NULL, token_hash TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS runs(id TEXT PRIMARY KEY, player TEXT NOT NULL, status TEXT NOT NULL,"
        "  score INTEGER NOT NULL, reason TEXT NOT NULL, record TEXT NOT NULL);"
        "CREATE INDEX IF NOT EXISTS runs_pending ON runs(status);"
        "CREATE TABLE IF NOT EXISTS best(player TEXT PRIMARY KEY, score INTEGER NOT NULL);"
        "CREATE INDEX IF NOT EXISTS best_rank ON best(score DESC, player DESC);";
    char* err = nullptr;
    if (sqlite3_exec(db_, schema, nullptr, nullptr, &err) != SQLITE_OK) {
        why = std::string("cannot set up the database: ") + (err ? err : "?");
        sqlite3_free(err);
        return false;
    }
    return FoldOldNames(why) && AddAdvantageColumns(why);
}

bool SqliteStorage::AddAdvantageColumns(std::string& why) {
    const std::pair<const char*, const char*> columns[] = {
        {"multiplier", "ALTER TABLE best ADD COLUMN multiplier INTEGER NOT NULL DEFAULT 1"},
        {"extra_lives", "ALTER TABLE best ADD COLUMN extra_lives INTEGER NOT NULL DEFAULT 0"},
    };
    for (const auto& [column, add] : columns) {
        bool has = false;
        {
            Use u{Statement("SELECT 1 FROM pragma_table_info('best') WHERE name = ?")};
            if (u.st) {
                Bind(u.st, 1, column);
                has = sqlite3_step(u.st) == SQLITE_ROW;
            }
        }
        if (!has && sqlite3_exec(db_, add, nullptr, nullptr, nullptr) != SQLITE_OK) {
            why = std::string("cannot set up the database: ") + sqlite3_errmsg(db_);
            return false;
        }
    }
    return true;
}

bool SqliteStorage::FoldOldNames(std::string& why) {
    // A database from before folded names has no such column: it is added, then filled in.
    bool hasColumn = false;
    {
        Use u{Statement("SELECT name FROM pragma_table_info('players') WHERE name = 'folded'")};
        hasColumn = u.st && sqlite3_step(u.st) == SQLITE_ROW;
    }
    const char* add =
        "ALTER TABLE players ADD COLUMN folded TEXT;"
        "CREATE UNIQUE INDEX IF NOT EXISTS players_folded ON players(folded);";
    if (!hasColumn && sqlite3_exec(db_, add, nullptr, nullptr, nullptr) != SQLITE_OK) {
        why = std::string("cannot set up the database: ") + sqlite3_errmsg(db_);
        return false;
    }
    std::vector<std::pair<std::string, std::string>> unfolded;
    {
        Use u{Statement("SELECT id, name FROM players WHERE folded IS NULL")};
        while (u.st && sqlite3_step(u.st) == SQLITE_ROW) unfolded.emplace_back(Text(u.st, 0), Text(u.st, 1));
    }
    // Two old players with one name: the first keeps it as its own; the other keeps showing it.
    for (const auto& [id, name] : unfolded) {
        Use u{Statement("UPDATE OR IGNORE players SET folded = ? WHERE id = ?")};
        if (!u.st) break;
        Bind(u.st, 1, PlayerNames::Folded(name));
        Bind(u.st, 2, id);
        sqlite3_step(u.st);
    }
    return true;
}

bool SqliteStorage::Ping(std::string& why) {
    std::lock_guard lock(mutex_);
    Use u{db_ ? Statement("SELECT COUNT(*) FROM (SELECT 1 FROM players LIMIT 1)") : nullptr};
    if (u.st && sqlite3_step(u.st) == SQLITE_ROW) return true;
    why = std::string("the database does not answer: ") + (db_ ? sqlite3_errmsg(db_) : "not open");
    return false;
}

sqlite3_stmt* SqliteStorage::Statement(const char* sql) {
    if (auto it = statements_.find(sql); it != statements_.end()) return it->second;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) return nullptr;
    statements_[sql] = st;
    return st;
}

Storage::AddResult SqliteStorage::AddPlayer(const Player& p) {
    std::lock_guard lock(mutex_);
    Use u{Statement("INSERT INTO players(id, name, token_hash, folded) VALUES(?, ?, ?, ?)")};
    if (!u.st) return AddResult::Error;
    Bind(u.st, 1, p.id);
    Bind(u.st, 2, p.name);
    Bind(u.st, 3, p.tokenHash);
    Bind(u.st, 4, PlayerNames::Folded(p.name));
    int rc = sqlite3_step(u.st);
    if (rc == SQLITE_DONE) return AddResult::Added;
    return sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE ||
                   sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_PRIMARYKEY
               ? AddResult::Exists
               : AddResult::Error;
}

Storage::Found SqliteStorage::FindPlayer(const std::string& id, Player& out) {
    std::lock_guard lock(mutex_);
    Use u{Statement("SELECT id, name, token_hash FROM players WHERE id = ?")};
    if (!u.st) return Found::Error;
    Bind(u.st, 1, id);
    int rc = sqlite3_step(u.st);
    if (rc == SQLITE_DONE) return Found::No;
    if (rc != SQLITE_ROW) return Found::Error;
    out = Player{Text(u.st, 0), Text(u.st, 1), Text(u.st, 2)};
    return Found::Yes;
}

Storage::NameResult SqliteStorage::SetName(const std::string& id, const std::string& name) {
    std::lock_guard lock(mutex_);
    Use u{Statement("UPDATE players SET name = ?, folded = ? WHERE id = ?")};
    if (!u.st) return NameResult::Error;
    Bind(u.st, 1, name);
    Bind(u.st, 2, PlayerNames::Folded(name));
    Bind(u.st, 3, id);
    if (sqlite3_step(u.st) != SQLITE_DONE)
        return sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE ? NameResult::Taken : NameResult::Error;
    return sqlite3_changes(db_) == 1 ? NameResult::Set : NameResult::NoPlayer;
}

Storage::AddResult SqliteStorage::AddRun(const Run& r) {
    std::lock_guard lock(mutex_);
    Use u{Statement(
        "INSERT INTO runs(id, player, status, score, reason, record) VALUES(?, ?, ?, ?, ?, ?) "
        "ON CONFLICT(id) DO NOTHING")};
    if (!u.st) return AddResult::Error;
    Bind(u.st, 1, r.id);
    Bind(u.st, 2, r.player);
    Bind(u.st, 3, r.status);
    sqlite3_bind_int64(u.st, 4, r.score);
    Bind(u.st, 5, r.reason);
    Bind(u.st, 6, r.record);
    if (sqlite3_step(u.st) != SQLITE_DONE) return AddResult::Error;
    return sqlite3_changes(db_) == 1 ? AddResult::Added : AddResult::Exists;
}

Storage::Found SqliteStorage::FindRun(const std::string& id, Run& out) {
    std::lock_guard lock(mutex_);
    Use u{Statement("SELECT id, player, status, score, reason, record FROM runs WHERE id = ?")};
    if (!u.st) return Found::Error;
    Bind(u.st, 1, id);
    int rc = sqlite3_step(u.st);
    if (rc == SQLITE_DONE) return Found::No;
    if (rc != SQLITE_ROW) return Found::Error;
    out = Run{Text(u.st, 0), Text(u.st, 1), Text(u.st, 2), sqlite3_column_int64(u.st, 3), Text(u.st, 4),
              Text(u.st, 5)};
    return Found::Yes;
}

std::vector<Storage::Run> SqliteStorage::PendingRuns() {
    std::lock_guard lock(mutex_);
    std::vector<Run> out;
    Use u{Statement("SELECT id, player, status, score, reason, record FROM runs WHERE status = 'pending'")};
    if (!u.st) return out;
    while (sqlite3_step(u.st) == SQLITE_ROW)
        out.push_back({Text(u.st, 0), Text(u.st, 1), Text(u.st, 2), sqlite3_column_int64(u.st, 3),
                       Text(u.st, 4), Text(u.st, 5)});
    return out;
}

bool SqliteStorage::PendingAfter(const std::string& after, int limit, std::vector<Run>& out) {
    std::lock_guard lock(mutex_);
    out.clear();
    Use u{Statement(
        "SELECT id, player, status, score, reason, record FROM runs WHERE status = 'pending' AND id > ? "
        "ORDER BY id LIMIT ?")};
    if (!u.st) return false;
    Bind(u.st, 1, after);
    sqlite3_bind_int(u.st, 2, limit);
    int rc;
    while ((rc = sqlite3_step(u.st)) == SQLITE_ROW)
        out.push_back({Text(u.st, 0), Text(u.st, 1), Text(u.st, 2), sqlite3_column_int64(u.st, 3), Text(u.st, 4),
                       Text(u.st, 5)});
    return rc == SQLITE_DONE;
}

bool SqliteStorage::FinishRun(const std::string& id, const std::string& status, int64_t score,
                              const std::string& reason, int multiplier, int extraLives, bool* written) {
    std::lock_guard lock(mutex_);
    if (written) *written = false;
    // Past the lock wait it is a storage error; the outcome is then stored again later.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    bool ok = false, wrote = false;
    std::string player;
    {
        Use u{Statement(
            "UPDATE runs SET status = ?, score = ?, reason = ? WHERE id = ? AND status = 'pending' RETURNING player")};
        if (u.st) {
            Bind(u.st, 1, status);
            sqlite3_bind_int64(u.st, 2, score);
            Bind(u.st, 3, reason);
            Bind(u.st, 4, id);
            int rc = sqlite3_step(u.st);
            if (rc == SQLITE_ROW) {
                player = Text(u.st, 0);
                ok = wrote = true;
            }
        }
    }
    if (!ok) {
        // Finished before: its first outcome stands.
        Use u{Statement("SELECT 1 FROM runs WHERE id = ?")};
        ok = u.st && (Bind(u.st, 1, id), sqlite3_step(u.st) == SQLITE_ROW);
    }
    if (wrote && status == "verified") {
        Use u{Statement(
            "INSERT INTO best(player, score, multiplier, extra_lives) VALUES(?, ?, ?, ?) "
            "ON CONFLICT(player) DO UPDATE SET score = excluded.score, multiplier = excluded.multiplier,"
            " extra_lives = excluded.extra_lives WHERE excluded.score > best.score")};
        ok = u.st && (Bind(u.st, 1, player), sqlite3_bind_int64(u.st, 2, score), sqlite3_bind_int(u.st, 3, multiplier),
                      sqlite3_bind_int(u.st, 4, extraLives), sqlite3_step(u.st) == SQLITE_DONE);
    }
    if (ok) ok = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    if (written) *written = ok && wrote;
    return ok;
}

bool SqliteStorage::Rows(sqlite3_stmt* st, int64_t firstRank, std::vector<Entry>& out) {
    out.clear();
    int64_t rank = firstRank;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        out.push_back({rank++, Text(st, 0), Text(st, 1), sqlite3_column_int64(st, 2), sqlite3_column_int(st, 3),
                       sqlite3_column_int(st, 4)});
    return rc == SQLITE_DONE;
}

bool SqliteStorage::Top(int limit, std::vector<Entry>& out) {
    std::lock_guard lock(mutex_);
    Use u{Statement(
        "SELECT b.player, p.name, b.score, b.multiplier, b.extra_lives FROM best b JOIN players p ON p.id = b.player "
        "ORDER BY b.score DESC, b.player DESC LIMIT ?")};
    if (!u.st) return false;
    sqlite3_bind_int(u.st, 1, limit);
    return Rows(u.st, 1, out);
}

bool SqliteStorage::Around(const std::string& player, int limit, std::vector<Entry>& out) {
    std::lock_guard lock(mutex_);
    out.clear();
    int64_t rank = 0, total = 0;
    {
        Use u{Statement(
            "SELECT (SELECT COUNT(*) FROM best o WHERE o.score > b.score OR (o.score = b.score AND o.player > b.player)),"
            " (SELECT COUNT(*) FROM best) FROM best b WHERE b.player = ?")};
        if (!u.st) return false;
        Bind(u.st, 1, player);
        int rc = sqlite3_step(u.st);
        if (rc == SQLITE_DONE) return true;  // unranked
        if (rc != SQLITE_ROW) return false;
        rank = sqlite3_column_int64(u.st, 0);  // rows ahead of the player
        total = sqlite3_column_int64(u.st, 1);
    }
    int64_t offset = std::max<int64_t>(0, std::min<int64_t>(rank - (limit - 1) / 2, total - limit));
    Use u{Statement(
        "SELECT b.player, p.name, b.score, b.multiplier, b.extra_lives FROM best b JOIN players p ON p.id = b.player "
        "ORDER BY b.score DESC, b.player DESC LIMIT ? OFFSET ?")};
    if (!u.st) return false;
    sqlite3_bind_int(u.st, 1, limit);
    sqlite3_bind_int64(u.st, 2, offset);
    return Rows(u.st, offset + 1, out);
}

}  // namespace leaderboard
