/*
 * Keeps players, runs, best scores and run paths in one SQLite file, through two kinds of
 * connection. Writes, the period boards and the pending lists use db_ under mutex_; the other
 * lookups, Top and Around borrow a read-only connection from a pool, so they do not wait for that
 * mutex. Ready must come first: it creates or upgrades the tables, counts the bests, then opens
 * the pool. A run enters through AddRun as a row; FinishRun or FinishDailyRun settles a pending
 * one and, if it is verified, raises the player's best in the same transaction.
 */
#include "SqliteStorage.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <vector>

#include "PlayerNames.hpp"

namespace leaderboard {
namespace {

// Binds text parameters in order; every query takes its values only this way.
void Bind(sqlite3_stmt* st, int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary such as the result of
    // PlayerNames::Folded may be gone before the step.
    sqlite3_bind_text(st, i, v.c_str(), int(v.size()), SQLITE_TRANSIENT);
}
// A NULL column reads as an empty string. The length comes from SQLite and not from a search for
// the end, so a zero byte inside the text is kept.
std::string Text(sqlite3_stmt* st, int col) {
    const unsigned char* t = sqlite3_column_text(st, col);
    return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(st, col))) : "";
}

// Ranks come from counts of bests kept by score bucket on 16 levels: level L counts the scores
// with the same value of score >> 4L. The bests above a score are then, on each level, those in
// the at most 15 buckets after the score's own under the same parent: a few hundred rows at most,
// whatever the board's size. Triggers keep the counts in the same transaction as each best.
#define GULPO_LEVELS "json_each('[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]')"
// The three triggers keep one rule: on each level the counts add up to the number of rows in best.
// A new score adds one to 16 buckets; a changed one first takes one from each of the old score's
// 16. The "WHERE 1" is needed by SQLite's parser, which would otherwise read ON CONFLICT after a
// SELECT as a join condition. Write to best with an upsert, not INSERT OR REPLACE: a replaced row
// fires no delete trigger unless recursive triggers are on, and its counts would stay.
const char* kCountTriggers =
    "CREATE TABLE IF NOT EXISTS best_counts(level INTEGER NOT NULL, bucket INTEGER NOT NULL, n INTEGER NOT NULL,"
    "  PRIMARY KEY(level, bucket)) WITHOUT ROWID;"
    "CREATE TRIGGER IF NOT EXISTS best_counted AFTER INSERT ON best BEGIN"
    "  INSERT INTO best_counts(level, bucket, n) SELECT value, new.score >> (4 * value), 1 FROM " GULPO_LEVELS
    "  WHERE 1 ON CONFLICT(level, bucket) DO UPDATE SET n = n + 1; END;"
    "CREATE TRIGGER IF NOT EXISTS best_recounted AFTER UPDATE OF score ON best WHEN old.score <> new.score BEGIN"
    "  UPDATE best_counts SET n = n - 1 WHERE (level, bucket) IN"
    "   (SELECT value, old.score >> (4 * value) FROM " GULPO_LEVELS ");"
    "  INSERT INTO best_counts(level, bucket, n) SELECT value, new.score >> (4 * value), 1 FROM " GULPO_LEVELS
    "  WHERE 1 ON CONFLICT(level, bucket) DO UPDATE SET n = n + 1; END;"
    "CREATE TRIGGER IF NOT EXISTS best_uncounted AFTER DELETE ON best BEGIN"
    "  UPDATE best_counts SET n = n - 1 WHERE (level, bucket) IN"
    "   (SELECT value, old.score >> (4 * value) FROM " GULPO_LEVELS ");"
    "  END;";
// Bests with a higher score than ?1. The top level's buckets run from -8 to 7.
const char* kScoresAbove =
    "SELECT COALESCE(SUM(c.n), 0) FROM " GULPO_LEVELS " l CROSS JOIN best_counts c"
    " ON c.level = l.value AND c.bucket > (?1 >> (4 * l.value))"
    " AND c.bucket < CASE WHEN l.value = 15 THEN 16 ELSE ((?1 >> (4 * l.value + 4)) + 1) << 4 END";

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

// Moves the board's version on as a write ends: after its commit, so that a reader that saw the
// new version reads what was written.
namespace {
// The destructor runs on each return, so the version moves on after a failed write too. Declare it
// after the lock and before any Use: it then runs once the statements are reset and while mutex_
// is still held.
struct BoardChange {
    std::atomic<uint64_t>& version;
    ~BoardChange() { version.fetch_add(1, std::memory_order_release); }
};
}  // namespace

// Holds one reader from the pool for the length of a scope. Declare it before any Use of its
// statements, so that they are reset before another thread can borrow the reader. A thread should
// hold one lease at a time: with a pool of one, a second would wait for the first without end.
class SqliteStorage::Lease {
  public:
    explicit Lease(SqliteStorage& s) : s_(s), r_(s.Borrow()) {}
    ~Lease() {
        if (r_) s_.GiveBack(r_);
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    // A cached statement of the borrowed reader, or null.
    sqlite3_stmt* Statement(const char* sql) { return r_ ? r_->Statement(sql) : nullptr; }
    sqlite3* db() const { return r_ ? r_->db : nullptr; }

  private:
    SqliteStorage& s_;
    Reader* r_;
};

// No lease may be out by now, since its reader is closed here. Statements are finalized before
// their connection, because sqlite3_close refuses to close one that still has any.
SqliteStorage::~SqliteStorage() {
    for (auto& r : readers_) {
        for (auto& [sql, st] : r->statements) sqlite3_finalize(st);
        sqlite3_close(r->db);
    }
    std::lock_guard lock(mutex_);
    for (auto& [sql, st] : statements_) sqlite3_finalize(st);
    if (db_) sqlite3_close(db_);
}

// A statement belongs to the connection that prepared it, so each reader has its own cache. It
// needs no lock, as only the thread holding the lease comes here. A failed prepare is not cached
// and is tried again on the next call.
sqlite3_stmt* SqliteStorage::Reader::Statement(const char* sql) {
    if (auto it = statements.find(sql); it != statements.end()) return it->second;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return nullptr;
    statements[sql] = st;
    return st;
}

// Null means the pool was never opened, which the lookups report as an error. With a pool but no
// idle reader the call blocks, without a time limit, until GiveBack returns one.
SqliteStorage::Reader* SqliteStorage::Borrow() {
    std::unique_lock lock(readMutex_);
    if (readers_.empty()) return nullptr;
    readerFree_.wait(lock, [&] { return !idleReaders_.empty(); });
    Reader* r = idleReaders_.back();
    idleReaders_.pop_back();
    return r;
}

void SqliteStorage::GiveBack(Reader* r) {
    {
        std::lock_guard lock(readMutex_);
        idleReaders_.push_back(r);
    }
    // Notified after the lock is released, so the woken thread does not at once wait for it. One
    // reader came back, so one waiter is enough.
    readerFree_.notify_one();
}

// Opens all the readers or none: on a failure those already open are closed again, so a pool that
// is not empty is complete. Ready calls it with mutex_ held, which sets the lock order: mutex_
// first, then readMutex_.
bool SqliteStorage::OpenReaders(std::string& why) {
    std::lock_guard lock(readMutex_);
    if (!readers_.empty()) return true;
    for (int i = 0; i < std::max(1, readerCount_); ++i) {
        auto r = std::make_unique<Reader>();
        // NOMUTEX leaves out SQLite's own locking on the connection, so two threads must not use
        // it at once; the lease sees to that. Without the CREATE flag a missing file is an error
        // here. The file is opened for writing, but query_only makes SQLite refuse changes through
        // this connection.
        if (sqlite3_open_v2(path_.c_str(), &r->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
            // Mapped: the readers share the file's pages in the system's cache instead of each copying them.
            sqlite3_exec(r->db, "PRAGMA query_only = 1; PRAGMA mmap_size = 1073741824", nullptr, nullptr, nullptr) !=
                SQLITE_OK) {
            // SQLite hands back a handle even when the open fails, to carry the message, and it
            // must be closed. It is null only when memory ran out.
            why = "cannot open the database " + path_ + " to read: " + (r->db ? sqlite3_errmsg(r->db) : "out of memory");
            sqlite3_close(r->db);
            for (auto& open : readers_) sqlite3_close(open->db);
            readers_.clear();
            idleReaders_.clear();
            return false;
        }
        sqlite3_busy_timeout(r->db, busyMs_);
        // A raw pointer into readers_, which owns the object. It stays valid as the vector grows,
        // because only the unique_ptr moves.
        idleReaders_.push_back(r.get());
        readers_.push_back(std::move(r));
    }
    return true;
}

// Installs the counting triggers, then fills the counts for bests stored before there were any.
// IMMEDIATE takes the write lock before the check, so no other connection can add a best between
// the check and the rebuild.
bool SqliteStorage::CountBests(std::string& why) {
    if (sqlite3_exec(db_, kCountTriggers, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        why = std::string("cannot set up the database: ") + sqlite3_errmsg(db_);
        return false;
    }
    bool counted = false;
    {
        // The top level holds each best once, so its sum is compared with the number of rows. A
        // new database gives 0 = 0 and skips the rebuild; one with 5 bests and no counts gives 5
        // against 0 and is counted. The block resets the statement before the transaction ends.
        Use u{Statement(
            "SELECT (SELECT COUNT(*) FROM best) = (SELECT COALESCE(SUM(n), 0) FROM best_counts WHERE level = 15)")};
        counted = u.st && sqlite3_step(u.st) == SQLITE_ROW && sqlite3_column_int(u.st, 0) == 1;
    }
    // Level 0 from the score index, each level above from the one below it.
    std::string rebuild = "DELETE FROM best_counts;"
                          "INSERT INTO best_counts(level, bucket, n) SELECT 0, score, COUNT(*) FROM best GROUP BY score;";
    // Shifting a bucket by 4 more bits gives its parent: 300 on level 0 becomes 18 on level 1 and
    // 1 on level 2, the same as 300 >> 8. The levels must therefore be filled in rising order.
    for (int level = 1; level < 16; ++level)
        rebuild += "INSERT INTO best_counts(level, bucket, n) SELECT " + std::to_string(level) +
                   ", bucket >> 4, SUM(n) FROM best_counts WHERE level = " + std::to_string(level - 1) +
                   " GROUP BY bucket >> 4;";
    bool ok = counted || sqlite3_exec(db_, rebuild.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) why = std::string("cannot count the board: ") + sqlite3_errmsg(db_);
    sqlite3_exec(db_, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    return ok;
}

bool SqliteStorage::Ready(std::string& why) {
    std::lock_guard lock(mutex_);
    BoardChange change{boardVersion_};
    if (db_) return OpenReaders(why);
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        why = "cannot open the database " + path_ + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    sqlite3_busy_timeout(db_, busyMs_);
    // WAL lets the pool read while db_ writes. With synchronous at NORMAL a power cut may lose the
    // last commits but leaves the database consistent. These tables lack the columns added later:
    // a new database gets them from the same upgrade steps as an old one.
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
    // The order matters: the steps that alter or count a table need it to exist, so AddRunColumns
    // comes after AddPeriodTables made period_best. The readers open last, when the schema is
    // complete.
    return FoldOldNames(why) && AddAdvantageColumns(why) && CountBests(why) && AddPeriodTables(why) &&
           AddPathTables(why) && AddRunColumns(why) && OpenReaders(why);
}

// SQLite has no "add column if missing", so each column is looked up first, which lets this run at
// each start. Bests from before the columns get the defaults, multiplier 1 and no extra lives;
// SQLite demands a default when it adds a NOT NULL column.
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
    // The rows are collected before any update, so the query is not reading the table while its
    // rows change.
    std::vector<std::pair<std::string, std::string>> unfolded;
    {
        Use u{Statement("SELECT id, name FROM players WHERE folded IS NULL")};
        while (u.st && sqlite3_step(u.st) == SQLITE_ROW) unfolded.emplace_back(Text(u.st, 0), Text(u.st, 1));
    }
    // Two old players with one name: the first keeps it as its own; the other keeps showing it.
    for (const auto& [id, name] : unfolded) {
        // OR IGNORE leaves the row as it was when the folded name is taken, so folded stays NULL.
        // A unique index allows many NULLs, so such players can exist side by side; they are tried
        // again at the next start.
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
    // The count over at most one row gives a result row even when there are no players, so an
    // empty table still counts as an answer, and the check costs the same at any size.
    Use u{db_ ? Statement("SELECT COUNT(*) FROM (SELECT 1 FROM players LIMIT 1)") : nullptr};
    if (u.st && sqlite3_step(u.st) == SQLITE_ROW) return true;
    why = std::string("the database does not answer: ") + (db_ ? sqlite3_errmsg(db_) : "not open");
    return false;
}

// The writer's cache, with the same rules as a reader's, but the caller must hold mutex_: neither
// the map nor a statement that is bound and stepped may be shared between threads. Statements
// cached before a schema change stay usable, since those from prepare_v2 are prepared again by
// SQLite.
sqlite3_stmt* SqliteStorage::Statement(const char* sql) {
    if (auto it = statements_.find(sql); it != statements_.end()) return it->second;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) return nullptr;
    statements_[sql] = st;
    return st;
}

Storage::AddResult SqliteStorage::AddPlayer(const Player& p) {
    std::lock_guard lock(mutex_);
    BoardChange change{boardVersion_};
    Use u{Statement("INSERT INTO players(id, name, token_hash, folded) VALUES(?, ?, ?, ?)")};
    if (!u.st) return AddResult::Error;
    Bind(u.st, 1, p.id);
    Bind(u.st, 2, p.name);
    Bind(u.st, 3, p.tokenHash);
    Bind(u.st, 4, PlayerNames::Folded(p.name));
    int rc = sqlite3_step(u.st);
    if (rc == SQLITE_DONE) return AddResult::Added;
    // Exists covers two cases: the id is the primary key, and the folded name has a unique index.
    // The code is read before the Use resets the statement, while it still belongs to this step.
    return sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE ||
                   sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_PRIMARYKEY
               ? AddResult::Exists
               : AddResult::Error;
}

// No and Error are kept apart: a step that ends at once means there is no such player, while a
// failed prepare or step says nothing about the player. The output is written only on Yes.
Storage::Found SqliteStorage::FindPlayer(const std::string& id, Player& out) {
    Lease r(*this);
    Use u{r.Statement("SELECT id, name, token_hash FROM players WHERE id = ?")};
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
    // A rename changes the board too, since Top and Around take the names from players.
    BoardChange change{boardVersion_};
    Use u{Statement("UPDATE players SET name = ?, folded = ? WHERE id = ?")};
    if (!u.st) return NameResult::Error;
    Bind(u.st, 1, name);
    Bind(u.st, 2, PlayerNames::Folded(name));
    Bind(u.st, 3, id);
    if (sqlite3_step(u.st) != SQLITE_DONE)
        return sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE ? NameResult::Taken : NameResult::Error;
    // SQLite counts the rows matched, not those whose value differs, so setting the name a player
    // already has still gives Set. No match means the id is unknown.
    return sqlite3_changes(db_) == 1 ? NameResult::Set : NameResult::NoPlayer;
}

// A second insert with the same id changes nothing, so the stored row, with any outcome it already
// has, is kept; zero changed rows tell it from a new one. The board's version stays as it is,
// because a row in runs is on no board by itself.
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
    Lease r(*this);
    Use u{r.Statement("SELECT id, player, status, score, reason, record FROM runs WHERE id = ?")};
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

// Pages by id rather than by offset, so runs finished between two calls do not shift the next
// page. Pass the last id received: of a, b, c and d, asking after b with a limit of 2 gives c and
// d, and asking after d gives an empty page and true. False means the read failed, and the rows so
// far may be incomplete.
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

// Stores the outcome and, for a verified run, the player's best in one transaction, so neither is
// kept without the other. The status test in the UPDATE lets only a pending run change, and
// RETURNING gives its player without a second query. written is true only when this call changed
// the run and the commit went through; an id not in runs gives false.
bool SqliteStorage::FinishRun(const std::string& id, const std::string& status, int64_t score,
                              const std::string& reason, int multiplier, int extraLives, bool* written) {
    std::lock_guard lock(mutex_);
    BoardChange change{boardVersion_};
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
        // Only a higher score replaces a best, and all its columns together, so they describe the
        // same run. With a best of 500, another 500 leaves the row to the earlier run and 501
        // replaces it. A row left as it was still ends in SQLITE_DONE and counts as success.
        Use u{Statement(
            "INSERT INTO best(player, score, multiplier, extra_lives, run) VALUES(?, ?, ?, ?, ?) "
            "ON CONFLICT(player) DO UPDATE SET score = excluded.score, multiplier = excluded.multiplier,"
            " extra_lives = excluded.extra_lives, run = excluded.run WHERE excluded.score > best.score")};
        ok = u.st && (Bind(u.st, 1, player), sqlite3_bind_int64(u.st, 2, score), sqlite3_bind_int(u.st, 3, multiplier),
                      sqlite3_bind_int(u.st, 4, extraLives), Bind(u.st, 5, id), sqlite3_step(u.st) == SQLITE_DONE);
    }
    if (ok) ok = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    // Also reached when the COMMIT failed, which can leave the transaction open; the next BEGIN on
    // db_ would then fail.
    if (!ok) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    if (written) *written = ok && wrote;
    return ok;
}

// Numbers the rows upwards from firstRank as they come, so the query must already be in board
// order and select player, name, score, multiplier, extra lives and run in that order. On false,
// out may hold part of the rows.
bool SqliteStorage::Rows(sqlite3_stmt* st, int64_t firstRank, std::vector<Entry>& out) {
    out.clear();
    int64_t rank = firstRank;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        out.push_back({rank++, Text(st, 0), Text(st, 1), sqlite3_column_int64(st, 2), sqlite3_column_int(st, 3),
                       sqlite3_column_int(st, 4), Text(st, 5)});
    return rc == SQLITE_DONE;
}

// Equal scores are ordered by the higher player id. Around and the period queries use the same
// order, and the indexes are built for it; a change in one place would give a player different
// ranks in different views.
bool SqliteStorage::Top(int limit, std::vector<Entry>& out) {
    Lease r(*this);
    Use u{r.Statement(
        "SELECT b.player, p.name, b.score, b.multiplier, b.extra_lives, b.run FROM best b "
        "JOIN players p ON p.id = b.player "
        "ORDER BY b.score DESC, b.player DESC LIMIT ?")};
    if (!u.st) return false;
    sqlite3_bind_int(u.st, 1, limit);
    return Rows(u.st, 1, out);
}

bool SqliteStorage::Around(const std::string& player, int limit, std::vector<Entry>& out) {
    out.clear();
    Lease r(*this);
    if (!r.db()) return false;
    // One read transaction: the rank and the rows come from the same board.
    if (sqlite3_exec(r.db(), "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    // Ends the transaction on each return below. It is declared after the lease, so the reader
    // goes back to the pool only once the transaction is over.
    struct End {
        sqlite3* db;
        ~End() { sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); }
    } end{r.db()};
    // One number from a statement with the player's score in ?1 and id in ?2; -1 when it fails.
    auto number = [&](const char* sql, int64_t score) -> int64_t {
        Use u{r.Statement(sql)};
        if (!u.st) return -1;
        if (sqlite3_bind_parameter_count(u.st) > 0) sqlite3_bind_int64(u.st, 1, score);
        if (sqlite3_bind_parameter_count(u.st) > 1) Bind(u.st, 2, player);
        return sqlite3_step(u.st) == SQLITE_ROW ? sqlite3_column_int64(u.st, 0) : -1;
    };
    int64_t score = 0;
    {
        Use u{r.Statement("SELECT score FROM best WHERE player = ?")};
        if (!u.st) return false;
        Bind(u.st, 1, player);
        int rc = sqlite3_step(u.st);
        if (rc == SQLITE_DONE) return true;  // unranked
        if (rc != SQLITE_ROW) return false;
        score = sqlite3_column_int64(u.st, 0);
    }
    // Rows ahead of the player: higher scores, then equal ones with a higher id.
    int64_t above = number(kScoresAbove, score);
    int64_t tied = number("SELECT COUNT(*) FROM best WHERE score = ?1 AND player > ?2", score);
    int64_t total = number("SELECT COALESCE(SUM(n), 0) FROM best_counts WHERE level = 15", 0);
    if (above < 0 || tied < 0 || total < 0) return false;
    int64_t rank = above + tied;
    // Here rank counts the rows ahead, from 0. Of 100 rows with limit 5, rank 10 gives offset 8,
    // so places 9 to 13 with the player in the middle. Near the end, rank 98 is held at 95 and
    // shows 96 to 100. With 3 rows in all, the negative bound is raised to 0.
    int64_t offset = std::max<int64_t>(0, std::min<int64_t>(rank - (limit - 1) / 2, total - limit));
    // From the player's place in the score index: the rows before it (read upwards), then it and those after.
    std::vector<Entry> before;
    {
        Use u{r.Statement(
            "SELECT b.player, p.name, b.score, b.multiplier, b.extra_lives, b.run FROM best b "
            "JOIN players p ON p.id = b.player "
            "WHERE (b.score, b.player) > (?1, ?2) ORDER BY b.score, b.player LIMIT ?3")};
        if (!u.st) return false;
        sqlite3_bind_int64(u.st, 1, score);
        Bind(u.st, 2, player);
        // At rank 10 and offset 8 that is 2 rows. The row comparison looks at the score first and
        // then the id, as the index does, so the rows nearest the player come first and none are
        // skipped over to get there.
        sqlite3_bind_int64(u.st, 3, rank - offset);
        if (!Rows(u.st, 0, before)) return false;
    }
    Use u{r.Statement(
        "SELECT b.player, p.name, b.score, b.multiplier, b.extra_lives, b.run FROM best b "
        "JOIN players p ON p.id = b.player "
        "WHERE (b.score, b.player) <= (?1, ?2) ORDER BY b.score DESC, b.player DESC LIMIT ?3")};
    if (!u.st) return false;
    sqlite3_bind_int64(u.st, 1, score);
    Bind(u.st, 2, player);
    // The rest of the page begins with the player's own row. In the example 3 rows are left,
    // numbered from 8 + 2 + 1 = 11.
    sqlite3_bind_int64(u.st, 3, limit - int64_t(before.size()));
    if (!Rows(u.st, offset + int64_t(before.size()) + 1, out)) return false;
    // The rows before the player came nearest first, so they are numbered downwards, 10 and then 9
    // in the example, and put in front in reverse.
    int64_t rankOf = offset + int64_t(before.size());
    for (Entry& e : before) e.rank = rankOf--;
    out.insert(out.begin(), before.rbegin(), before.rend());
    return true;
}

bool SqliteStorage::AddPeriodTables(std::string& why) {
    const char* schema =
        "CREATE TABLE IF NOT EXISTS period_best(board TEXT NOT NULL, period TEXT NOT NULL, player TEXT NOT NULL,"
        "  score INTEGER NOT NULL, multiplier INTEGER NOT NULL, extra_lives INTEGER NOT NULL,"
        "  PRIMARY KEY(board, period, player));"
        "CREATE INDEX IF NOT EXISTS period_rank ON period_best(board, period, score DESC, player DESC);";
    if (sqlite3_exec(db_, schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        why = std::string("cannot set up the database: ") + sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

// Needs mutex_ held and opens no transaction, so AddPeriodScore can call it alone and
// FinishDailyRun inside its own. Like the overall best, a row changes only for a higher score, and
// a lower or equal one still returns true.
bool SqliteStorage::RaisePeriodBest(const std::string& board, const std::string& period, const std::string& player,
                                    int64_t score, int multiplier, int extraLives, const std::string& run) {
    Use u{Statement(
        "INSERT INTO period_best(board, period, player, score, multiplier, extra_lives, run)"
        " VALUES(?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT(board, period, player) DO UPDATE SET score = excluded.score, multiplier = excluded.multiplier,"
        " extra_lives = excluded.extra_lives, run = excluded.run WHERE excluded.score > period_best.score")};
    if (!u.st) return false;
    Bind(u.st, 1, board);
    Bind(u.st, 2, period);
    Bind(u.st, 3, player);
    sqlite3_bind_int64(u.st, 4, score);
    sqlite3_bind_int(u.st, 5, multiplier);
    sqlite3_bind_int(u.st, 6, extraLives);
    Bind(u.st, 7, run);
    return sqlite3_step(u.st) == SQLITE_DONE;
}

bool SqliteStorage::AddPeriodScore(const std::string& board, const std::string& period, const std::string& player,
                                   int64_t score, int multiplier, int extraLives, const std::string& run) {
    std::lock_guard lock(mutex_);
    return RaisePeriodBest(board, period, player, score, multiplier, extraLives, run);
}

// Shared step for a caller that holds mutex_ and has a transaction open. player is filled only
// when wrote is true, so test wrote before using it.
bool SqliteStorage::SetRunOutcome(const std::string& id, const std::string& status, int64_t score,
                                  const std::string& reason, std::string& player, bool& wrote) {
    wrote = false;
    {
        Use u{Statement(
            "UPDATE runs SET status = ?, score = ?, reason = ? WHERE id = ? AND status = 'pending' RETURNING player")};
        if (!u.st) return false;
        Bind(u.st, 1, status);
        sqlite3_bind_int64(u.st, 2, score);
        Bind(u.st, 3, reason);
        Bind(u.st, 4, id);
        if (sqlite3_step(u.st) == SQLITE_ROW) {
            player = Text(u.st, 0);
            wrote = true;
            return true;
        }
    }
    // Finished before: its first outcome stands.
    Use u{Statement("SELECT 1 FROM runs WHERE id = ?")};
    return u.st && (Bind(u.st, 1, id), sqlite3_step(u.st) == SQLITE_ROW);
}

// Works as FinishRun does, but a verified score goes to the "daily" board under its day and leaves
// best alone, so neither the counts nor the board's version change.
bool SqliteStorage::FinishDailyRun(const std::string& id, const std::string& status, int64_t score,
                                   const std::string& reason, int multiplier, int extraLives, const std::string& day,
                                   bool* written) {
    std::lock_guard lock(mutex_);
    if (written) *written = false;
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    std::string player;
    bool wrote = false;
    bool ok = SetRunOutcome(id, status, score, reason, player, wrote);
    if (ok && wrote && status == "verified")
        ok = RaisePeriodBest("daily", day, player, score, multiplier, extraLives, id);
    if (ok) ok = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    if (written) *written = ok && wrote;
    return ok;
}

bool SqliteStorage::PeriodTop(const std::string& board, const std::string& period, int limit,
                              std::vector<Entry>& out) {
    std::lock_guard lock(mutex_);
    Use u{Statement(
        "SELECT b.player, p.name, b.score, b.multiplier, b.extra_lives, b.run FROM period_best b "
        "JOIN players p ON p.id = b.player WHERE b.board = ? AND b.period = ? "
        "ORDER BY b.score DESC, b.player DESC LIMIT ?")};
    if (!u.st) return false;
    Bind(u.st, 1, board);
    Bind(u.st, 2, period);
    sqlite3_bind_int(u.st, 3, limit);
    return Rows(u.st, 1, out);
}

// The period boards have no bucket counts, so the rows ahead and the total are counted directly
// and the time taken grows with the board. mutex_ is held over both queries, so no write through
// db_ falls between the rank and the page.
bool SqliteStorage::PeriodAround(const std::string& board, const std::string& period, const std::string& player,
                                 int limit, std::vector<Entry>& out) {
    std::lock_guard lock(mutex_);
    out.clear();
    int64_t rank = 0, total = 0;
    {
        Use u{Statement(
            "SELECT (SELECT COUNT(*) FROM period_best o WHERE o.board = b.board AND o.period = b.period AND"
            " (o.score > b.score OR (o.score = b.score AND o.player > b.player))),"
            " (SELECT COUNT(*) FROM period_best c WHERE c.board = b.board AND c.period = b.period)"
            " FROM period_best b WHERE b.board = ? AND b.period = ? AND b.player = ?")};
        if (!u.st) return false;
        Bind(u.st, 1, board);
        Bind(u.st, 2, period);
        Bind(u.st, 3, player);
        int rc = sqlite3_step(u.st);
        if (rc == SQLITE_DONE) return true;  // unranked
        if (rc != SQLITE_ROW) return false;
        rank = sqlite3_column_int64(u.st, 0);
        total = sqlite3_column_int64(u.st, 1);
    }
    // The same window as in Around: the player is in the middle where possible and the page is
    // kept inside the board. The rows before it are then passed over with OFFSET.
    int64_t offset = std::max<int64_t>(0, std::min<int64_t>(rank - (limit - 1) / 2, total - limit));
    Use u{Statement(
        "SELECT b.player, p.name, b.score, b.multiplier, b.extra_lives, b.run FROM period_best b "
        "JOIN players p ON p.id = b.player WHERE b.board = ? AND b.period = ? "
        "ORDER BY b.score DESC, b.player DESC LIMIT ? OFFSET ?")};
    if (!u.st) return false;
    Bind(u.st, 1, board);
    Bind(u.st, 2, period);
    sqlite3_bind_int(u.st, 3, limit);
    sqlite3_bind_int64(u.st, 4, offset);
    return Rows(u.st, offset + 1, out);
}

// Periods are compared as text, so their names must sort in order of time, as 2030-01-09 does
// before 2030-01-10. oldestKept itself stays. daily_runs has no board column and is pruned only
// with the daily board; if that fails, period_best is not touched.
bool SqliteStorage::PrunePeriods(const std::string& board, const std::string& oldestKept) {
    std::lock_guard lock(mutex_);
    if (board == "daily") {
        Use d{Statement("DELETE FROM daily_runs WHERE day < ?")};
        if (!d.st) return false;
        Bind(d.st, 1, oldestKept);
        if (sqlite3_step(d.st) != SQLITE_DONE) return false;
    }
    Use u{Statement("DELETE FROM period_best WHERE board = ? AND period < ?")};
    if (!u.st) return false;
    Bind(u.st, 1, board);
    Bind(u.st, 2, oldestKept);
    return sqlite3_step(u.st) == SQLITE_DONE;
}

bool SqliteStorage::AddRunColumns(std::string& why) {
    const std::pair<const char*, const char*> tables[] = {
        {"best", "ALTER TABLE best ADD COLUMN run TEXT NOT NULL DEFAULT ''"},
        {"period_best", "ALTER TABLE period_best ADD COLUMN run TEXT NOT NULL DEFAULT ''"},
    };
    for (const auto& [table, add] : tables) {
        bool has = false;
        {
            Use u{Statement("SELECT 1 FROM pragma_table_info(?) WHERE name = 'run'")};
            if (u.st) {
                Bind(u.st, 1, table);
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

bool SqliteStorage::AddPathTables(std::string& why) {
    // run_paths has one row for a run; daily_runs has one for a player and day, pointing to the
    // run that DailyBestRuns returns.
    const char* schema =
        "CREATE TABLE IF NOT EXISTS run_paths(run TEXT PRIMARY KEY, path TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS daily_runs(day TEXT NOT NULL, player TEXT NOT NULL, run TEXT NOT NULL,"
        "  score INTEGER NOT NULL, PRIMARY KEY(day, player));";
    if (sqlite3_exec(db_, schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        why = std::string("cannot set up the database: ") + sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

bool SqliteStorage::KeepPath(const std::string& runId, const std::string& player, const std::string& day,
                             int64_t score, const std::string& path) {
    std::lock_guard lock(mutex_);
    sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    bool ok = false;
    {
        // Keeping a path again for the same run replaces the old one.
        Use u{Statement("INSERT OR REPLACE INTO run_paths(run, path) VALUES(?, ?)")};
        if (u.st) {
            Bind(u.st, 1, runId);
            Bind(u.st, 2, path);
            ok = sqlite3_step(u.st) == SQLITE_DONE;
        }
    }
    if (ok && !day.empty()) {
        // Reached only when a day is given. A score that is lower or equal leaves the earlier run
        // in place and still counts as success.
        Use u{Statement(
            "INSERT INTO daily_runs(day, player, run, score) VALUES(?, ?, ?, ?) ON CONFLICT(day, player) DO UPDATE"
            " SET run = excluded.run, score = excluded.score WHERE excluded.score > daily_runs.score")};
        ok = u.st != nullptr;
        if (ok) {
            Bind(u.st, 1, day);
            Bind(u.st, 2, player);
            Bind(u.st, 3, runId);
            sqlite3_bind_int64(u.st, 4, score);
            ok = sqlite3_step(u.st) == SQLITE_DONE;
        }
    }
    sqlite3_exec(db_, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    return ok;
}

Storage::Found SqliteStorage::FindPath(const std::string& runId, std::string& path) {
    Lease r(*this);
    Use u{r.Statement("SELECT path FROM run_paths WHERE run = ?")};
    if (!u.st) return Found::Error;
    Bind(u.st, 1, runId);
    int rc = sqlite3_step(u.st);
    if (rc == SQLITE_DONE) return Found::No;
    if (rc != SQLITE_ROW) return Found::Error;
    path = Text(u.st, 0);
    return Found::Yes;
}

// runs lines up with players by index, and a player with no run that day keeps an empty string.
// One lease serves the whole list. The Use inside the loop resets the statement on each turn,
// since SQLite refuses to bind one that has been stepped and not reset.
bool SqliteStorage::DailyBestRuns(const std::string& day, const std::vector<std::string>& players,
                                  std::vector<std::string>& runs) {
    runs.assign(players.size(), "");
    Lease r(*this);
    for (size_t i = 0; i < players.size(); ++i) {
        Use u{r.Statement("SELECT run FROM daily_runs WHERE day = ? AND player = ?")};
        if (!u.st) return false;
        Bind(u.st, 1, day);
        Bind(u.st, 2, players[i]);
        int rc = sqlite3_step(u.st);
        if (rc == SQLITE_ROW) runs[i] = Text(u.st, 0);
        else if (rc != SQLITE_DONE) return false;
    }
    return true;
}

}  // namespace leaderboard
