/*
 * Keeps the player's account and an outbox of finished runs in the game's SQLite store and
 * exchanges them with a web service. Calls that need the service post a job to a queue; a worker
 * thread runs the jobs on the desktop, and Pump runs them on the page's thread in the browser, one
 * at a time in both. A job chains its requests through callbacks and calls its finished function
 * at the end. Results for the game go into answers_ and are run by OnInput on its caller's thread.
 * mutex_ guards both queues and the account's strings.
 */
#include "platform/services/Leaderboard.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <stdexcept>

#include "platform/core/Log.hpp"

#include <nlohmann/json.hpp>

#include "platform/services/internal/CurlTransport.hpp"
#include "platform/services/internal/FetchTransport.hpp"

namespace platform {

// The handle is null until OpenDb succeeds; code that writes through it runs only after that.
struct Leaderboard::Connection {
    sqlite3* db = nullptr;
};
namespace {

// IF NOT EXISTS lets the same text go with each queued run and each registration.
const char* kSchema =
    "CREATE TABLE IF NOT EXISTS leaderboard_outbox(id TEXT PRIMARY KEY, body TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS leaderboard_account(key TEXT PRIMARY KEY, value TEXT NOT NULL);";

// Longest pause between two tries to send, and the first one.
constexpr int kMaxBackoffSeconds = 300;
constexpr int kFirstBackoffSeconds = 2;

}  // namespace

Leaderboard::Transport Leaderboard::DefaultTransport() {
#ifdef __EMSCRIPTEN__
    return FetchTransport::Make();
#else
    return CurlTransport::Make();
#endif
}

// Eight draws of 32 bits give 64 hex digits, the longest id ValidRunId accepts. Each draw is
// written lowest byte first: 0x12345678 becomes "78563412".
std::string Leaderboard::NewRunId() {
    std::random_device rd;
    static const char* hex = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 8; ++i) {
        unsigned v = rd();
        for (int k = 0; k < 4; ++k) {
            id += hex[(v >> (8 * k + 4)) & 15];
            id += hex[(v >> (8 * k)) & 15];
        }
    }
    return id;
}

Leaderboard::Leaderboard(const PrefsStore& store, std::string url, Transport transport)
    : store_(store),
      dbPath_(store.path()),
      keep_(store.notSavingReason().empty()),
      url_(std::move(url)),
      transport_(std::move(transport)) {
    // Trailing slashes are cut from the address below because each request path begins with its
    // own.
    conn_ = std::make_unique<Connection>();
    while (!url_.empty() && url_.back() == '/') url_.pop_back();
    // The account is read before the first frame: a run's world is made from its player's id,
    // so it must not depend on how soon a thread got to the store.
    if (keep_) OpenDb();
#ifdef __EMSCRIPTEN__
    // No threads in the browser: the jobs run on the page's thread, between its frames.
    OpenDb();
    // The watch returns the state now, so a page opened offline starts paused and sends nothing
    // until the browser reports the network back.
    paused_ = !FetchTransport::WatchNetwork(this, [this](bool up) { SetNetwork(up); });
#else
    // Started as the last step, when all that the thread uses has been set up.
    worker_ = std::thread([this] { Work(); });
#endif
}

Leaderboard::~Leaderboard() {
    // Runs handed to the store with a save write through this client.
    store_.WaitWritten();
#ifdef __EMSCRIPTEN__
    FetchTransport::Unwatch(this);
#endif
    {
        // Set under the mutex, so the worker cannot check the flag, miss the change and then sleep
        // through the wake. Jobs still in the queue are dropped; runs in the outbox stay in the
        // store.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
    // Closed only after the join, since the worker uses this connection until it ends.
    if (conn_->db) sqlite3_close(conn_->db);
}

// Builds the outbox row for a run; the caller hands it to the store with its save, and nothing is
// sent here. The id is spliced in front of the record's own fields: id ab with {"x":1} gives
// {"id":"ab","x":1}. An empty record or {} gives {"id":"ab"}, without a comma.
PrefsStore::Rows Leaderboard::Queue(const std::string& runId, const std::string& recordJson) {
    // The service takes the run's id inside its record object.
    std::string body = "{\"id\":" + nlohmann::json(runId).dump() + (recordJson.size() > 2 ? "," : "") +
                       (recordJson.empty() ? "}" : recordJson.substr(1));
    // The row brings the schema along, so the first queued run can make its own table. Its
    // callback captures this client, which is why the destructor waits for the store first.
    PrefsStore::Row row{
        kSchema, "leaderboard_outbox", {{"id", runId}, {"body", body}}, [this] { ++waiting_; }};
    return {std::move(row)};
}

// In the browser the job may start, and even finish, before this returns; on the desktop it runs
// later on the worker.
void Leaderboard::Post(Job job) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(job));
    }
#ifdef __EMSCRIPTEN__
    Pump();
#else
    wake_.notify_all();
#endif
}

// The page's thread: the next job starts when the one under way has had its last answer, which
// arrives between frames; a retry starts when its pause is over.
void Leaderboard::Pump() {
    // A job that ends at once calls Pump again from its finished function. The flag turns that
    // call away and the loop below goes on to the next job, so jobs do not nest. A job that ends
    // later finds the flag clear, and its call restarts the loop.
    if (pumping_) return;
    pumping_ = true;
    while (!running_) {
        Job job;
        {
            std::lock_guard lock(mutex_);
            if (!tasks_.empty()) {
                job = std::move(tasks_.front());
                tasks_.pop_front();
            }
        }
        if (!job) {
            // Reached only with an empty queue, so posted jobs go ahead of retries.
            if (!RetryDue()) break;
            job = [this](std::function<void()> finished) { Retry(std::move(finished)); };
        }
        running_ = true;
        job([this] {
            running_ = false;
            Pump();
        });
    }
    pumping_ = false;
}

// Work makes the same test without the clock, because it sleeps until nextTry_ instead; a change
// to one condition belongs in both.
bool Leaderboard::RetryDue() const {
    return keep_ && waiting_ > 0 && !url_.empty() && transport_ != nullptr && !paused_ &&
           std::chrono::steady_clock::now() >= nextTry_;
}

// Jobs use this for whatever must run on the game's side, log lines included.
void Leaderboard::Answer(Task handler) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(handler));
}

void Leaderboard::OnInput() {
    std::vector<Task> ready;
    {
        std::lock_guard lock(mutex_);
        // The answers are taken out under the lock and run without it, so a handler may call the
        // client again, which locks the same mutex. Answers added meanwhile wait for the next
        // call.
        ready.swap(answers_);
    }
    for (Task& t : ready) t();
#ifdef __EMSCRIPTEN__
    // No timer starts a due retry in the browser; this call does.
    Pump();
#endif
}

// Returns at once where there is no worker. It waits for the jobs, not for their answers, which
// still need an OnInput. Called from within a job it would wait for itself.
void Leaderboard::WaitIdle() {
    if (!worker_.joinable()) return;
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return stopping_ || (tasks_.empty() && !busy_); });
}

void Leaderboard::SetNetwork(bool up) {
    paused_ = !up;
    if (!up) {
        online_ = false;
        return;
    }
    // Back on the network: the waiting runs go now, and the pauses start from the first again.
    Post([this](std::function<void()> finished) {
        // An empty time point lies in the past, so a retry is due at once. Both fields are reset
        // inside the job, where the other code that uses them runs.
        attempts_ = 0;
        nextTry_ = {};
        // Registering comes first because SendOutbox returns early on an empty outbox, and an
        // install without runs would get no account. Retry follows whether or not that worked.
        Register([this, finished](bool) { Retry(finished); });
    });
}

std::string Leaderboard::playerId() const {
    std::lock_guard lock(mutex_);
    return playerId_;
}
std::string Leaderboard::playerName() const {
    std::lock_guard lock(mutex_);
    return playerName_;
}

// Opens the store if needed and reads the account once; true means the account's state is known,
// even if there is no account. Later calls try again whatever failed before, so jobs call it
// first.
bool Leaderboard::OpenDb() {
    if (!conn_->db) {
        const int flags = keep_ ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
        if (dbPath_.empty() || sqlite3_open_v2(dbPath_.c_str(), &conn_->db, flags, nullptr) != SQLITE_OK) {
            // SQLite can hand back a handle even when opening fails, and that handle has to be
            // closed too.
            if (conn_->db) sqlite3_close(conn_->db);
            conn_->db = nullptr;
            return false;
        }
        // Waits up to 5 seconds for another connection's lock before giving SQLITE_BUSY.
        sqlite3_busy_timeout(conn_->db, 5000);
    }
    if (accountRead_) return true;
    // Only read here: the tables are made by the first save that queues a run, or a registration.
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(conn_->db, "SELECT key, value FROM leaderboard_account", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        std::string id, name, token;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const unsigned char* k = sqlite3_column_text(st, 0);
            const unsigned char* v = sqlite3_column_text(st, 1);
            if (!k || !v) continue;
            std::string key = reinterpret_cast<const char*>(k);
            if (key == "player") id = reinterpret_cast<const char*>(v);
            if (key == "name") name = reinterpret_cast<const char*>(v);
            if (key == "token") token = reinterpret_cast<const char*>(v);
        }
        // The account counts as read only if the rows ran to their end. After a busy or broken
        // read accountRead_ stays false and Register refuses, so a stored account is not replaced
        // by a new one.
        if (rc == SQLITE_DONE) {
            std::lock_guard lock(mutex_);
            playerId_ = id;
            playerName_ = name;
            token_ = token;
            accountRead_ = true;
        }
    } else if (rc == SQLITE_ERROR) {
        accountRead_ = true;  // no table: no account yet
    }
    sqlite3_finalize(st);
    // Counts the runs left by earlier sessions, so that they are retried without a new save. If
    // the table is missing, the count stays as it was.
    if (sqlite3_prepare_v2(conn_->db, "SELECT COUNT(*) FROM leaderboard_outbox", -1, &st, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        waiting_ = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return accountRead_;
}

// Sends one request and passes the result to then, through Deliver. Without an address or a
// transport, then gets a default Http, so a job still comes to its end.
void Leaderboard::Request(const std::string& method, const std::string& path, const std::string& body, bool auth,
                          Then then) {
    if (url_.empty() || !transport_) return Deliver(std::move(then), Http{});
    Call call{method, url_ + path, "", body};
    if (auth) {
        std::lock_guard lock(mutex_);
        call.token = token_;
    }
    // An answer may come after this client is gone, as with a fetch still under way. The weak
    // pointer is tested before the captured this is touched.
    std::weak_ptr<int> life = life_;
    transport_(call, [this, life, method, path, then](Http r) {
        if (life.expired()) return;
        // The limit is checked here as well, for whichever transport was passed in. The whole
        // answer is replaced, so its status does not reach then.
        if (r.body.size() > kMaxAnswerBytes) {
            r = {};
            r.fault = "its answer is larger than " + std::to_string(kMaxAnswerBytes >> 10) + " KiB";
        }
        if (!r.fault.empty()) {
            std::string line = "Leaderboard: " + method + " " + path + " got no usable answer: " + r.fault;
            Answer([line] { Log::Error(line); });
        }
        // Any status from the service counts as online, even a 500; only 0 means that no answer
        // came.
        online_ = r.status != 0;
        Deliver(then, std::move(r));
    });
}

// Answers are run one after another here, never inside each other: a transport that answers
// before it returns would otherwise nest a deeper call for every run in the outbox.
void Leaderboard::Deliver(Then then, Http r) {
    ready_.emplace_back(std::move(then), std::move(r));
    if (delivering_) return;
    delivering_ = true;
    while (!ready_.empty()) {
        // Taken out of the queue before it runs, because the callback may send another request and
        // so add to the queue.
        std::pair<Then, Http> next = std::move(ready_.front());
        ready_.pop_front();
        next.first(next.second);
    }
    delivering_ = false;
}

// True only for a 401 whose body says "unknown player"; other refusals leave the account alone.
// Parsing without exceptions turns a broken body into a value that is not an object, which gives
// false.
bool Leaderboard::Forgotten(const Http& r) {
    if (r.status != 401) return false;
    nlohmann::json j = nlohmann::json::parse(r.body, nullptr, false);
    return j.is_object() && j.contains("error") && j["error"] == "unknown player";
}

// Clears the account in memory only; the stored rows stay until a new registration replaces them.
// The empty token is what makes Register ask for a new account.
void Leaderboard::Forget() {
    std::lock_guard lock(mutex_);
    playerId_.clear();
    playerName_.clear();
    token_.clear();
}

// A failed try: the service's own pause, when it names one, comes before the usual backoff.
void Leaderboard::Later(const Http& r) {
    // The later time wins, so this cannot shorten a pause already set.
    if (r.retryAfter > 0)
        nextTry_ = std::max(nextTry_, std::chrono::steady_clock::now() + std::chrono::seconds(r.retryAfter));
}

void Leaderboard::Committed() {
    if (commitHook_) commitHook_();
}

// Makes sure there is an account and then calls done: true at once when a token is held, otherwise
// after asking the service for a new player.
void Leaderboard::Register(std::function<void(bool)> done) {
    // Without saving, or with the account not yet read, no player is made: the new one would be
    // lost at exit or would replace one that is still in the store.
    if (!keep_ || !accountRead_) return done(false);
    bool known = false;
    {
        std::lock_guard lock(mutex_);
        known = !token_.empty();
    }
    if (known) return done(true);
    Request("POST", "/v1/players", "", false, [this, done](const Http& r) {
        if (r.status != 201) return done(false);
        nlohmann::json j = nlohmann::json::parse(r.body, nullptr, false);
        if (!j.is_object() || !j["id"].is_string() || !j["token"].is_string() || !j["name"].is_string())
            return done(false);
        const std::string id = j["id"], name = j["name"], token = j["token"];
        {
            // Memory is set before the store, so the account works for this session even if
            // writing it fails; done still gets true then.
            std::lock_guard lock(mutex_);
            playerId_ = id;
            playerName_ = name;
            token_ = token;
        }
        const bool stored = StoreAccount(id, name, token);
        std::string line = stored ? "Leaderboard: registered as player " + id
                                  : "Leaderboard: registered as player " + id +
                                        ", but the account could not be saved; it lasts until the game closes";
        Answer([line, stored] { stored ? Log::Info(line) : Log::Error(line); });
        done(true);
    });
}

// The account's three rows go together, replacing any earlier account's.
bool Leaderboard::StoreAccount(const std::string& id, const std::string& name, const std::string& token) {
    // IMMEDIATE takes the write lock at the start, so a busy store shows here and not halfway
    // through. Each step below runs only if all the earlier ones succeeded.
    bool stored =
        conn_->db && sqlite3_exec(conn_->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    stored = stored && sqlite3_exec(conn_->db, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* st = nullptr;
    stored = stored && sqlite3_prepare_v2(
                           conn_->db, "INSERT OR REPLACE INTO leaderboard_account(key, value) VALUES(?, ?)",
                           -1, &st, nullptr) == SQLITE_OK;
    for (auto [k, v] : {std::pair<const char*, const std::string*>{"player", &id}, {"name", &name}, {"token", &token}}) {
        if (!stored) break;
        sqlite3_bind_text(st, 1, k, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, v->c_str(), int(v->size()), SQLITE_TRANSIENT);
        stored = sqlite3_step(st) == SQLITE_DONE;
        // The statement has to be reset before it can take the next pair.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    stored = stored && sqlite3_exec(conn_->db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    // Autocommit is off only while a transaction is open, so this undoes one whose insert or
    // COMMIT failed and skips the case where BEGIN itself failed.
    if (conn_->db && !sqlite3_get_autocommit(conn_->db))
        sqlite3_exec(conn_->db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (stored) Committed();
    return stored;
}

// Reads the whole outbox, makes sure of an account and sends the runs one by one. done gets true
// when no run is left waiting.
void Leaderboard::SendOutbox(std::function<void(bool)> done) {
    // A run queued with a save is in the outbox once the store's writer has committed it.
    store_.WaitWritten();
    if (!OpenDb()) return done(false);
    // The rows are copied so that the read is over before any row is deleted, and shared so that
    // they outlive this call while answers are pending.
    auto rows = std::make_shared<std::vector<std::pair<std::string, std::string>>>();
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(conn_->db, "SELECT id, body FROM leaderboard_outbox ORDER BY rowid", -1, &st,
                                nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            if (sqlite3_column_text(st, 0) && sqlite3_column_text(st, 1))
                rows->emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                   reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    }
    sqlite3_finalize(st);
    // No table is an empty outbox; a busy store is tried again later.
    if (rc != SQLITE_DONE && rc != SQLITE_ERROR) return done(false);
    // The table's own count replaces the running one, which corrects any drift between them.
    waiting_ = int(rows->size());
    if (rows->empty()) return done(true);
    // A store that is not saving cannot note a run as sent: its runs wait for a start that
    // saves. Off the network they wait for it to come back.
    if (!keep_ || paused_) return done(false);
    Register([this, rows, done](bool ok) {
        if (!ok) return done(false);
        SendRow(rows, 0, false, done);
    });
}

// Sends row i, and its answer starts row i + 1, so runs go one at a time in the order they were
// stored. registeredAgain travels along the chain and allows one new registration for each pass; a
// second "unknown player" ends it as a plain 401.
void Leaderboard::SendRow(std::shared_ptr<std::vector<std::pair<std::string, std::string>>> rows, size_t i,
                          bool registeredAgain, std::function<void(bool)> done) {
    // A run queued during the pass keeps waiting_ above zero, so the pass reports false although
    // all its own rows were handled.
    if (i >= rows->size()) return done(waiting_ == 0);
    const std::string& body = (*rows)[i].second;
    Request("POST", "/v1/runs", body, true, [this, rows, i, registeredAgain, done](const Http& r) {
        const std::string& id = (*rows)[i].first;
        if (Forgotten(r) && !registeredAgain) {
            // Only the service's word that it does not know this player makes a new one.
            std::string old = playerId();
            Answer([old] { Log::Error("Leaderboard: the service does not know player " + old + "; registering anew"); });
            Forget();
            return Register([this, rows, i, done](bool ok) {
                if (!ok) return done(false);
                // The same row goes again, now with the new player's token.
                SendRow(rows, i, true, done);
            });
        }
        if (r.status == 0 || r.status == 401 || r.status == 429 || r.status >= 500) {
            // Away, busy, or a fault of its own (its storage, say): the account stays, the run waits.
            Later(r);
            return done(false);
        }
        // Answered: accepted (202), or refused for good (400, 409, 413): either way it is done.
        if (r.status != 202) {
            int code = r.status;
            std::string refused = id;
            Answer([refused, code] {
                Log::Error("Leaderboard: the service refused run " + refused + " (" + std::to_string(code) + ")");
            });
        }
        sqlite3_stmt* st = nullptr;
        bool deleted = false;
        // Deleted only after a final answer, so a crash before this point sends the run again
        // under the same id. A row whose delete fails stays in the table, and a later pass picks
        // it up.
        if (sqlite3_prepare_v2(conn_->db, "DELETE FROM leaderboard_outbox WHERE id = ?", -1, &st, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(st, 1, id.c_str(), int(id.size()), SQLITE_TRANSIENT);
            deleted = sqlite3_step(st) == SQLITE_DONE;
        }
        sqlite3_finalize(st);
        if (deleted) Committed();
        waiting_ = std::max(0, waiting_ - 1);
        SendRow(rows, i + 1, registeredAgain, done);
    });
}

void Leaderboard::Retry(std::function<void()> finished) {
    SendOutbox([this, finished](bool ok) {
        // A failed try doubles the pause, up to five minutes.
        if (ok) {
            attempts_ = 0;
        } else {
            attempts_ = std::min(attempts_ + 1, 16);
            // The first failure waits 2 << 0 = 2 seconds, the second 4, the eighth 256; the ninth
            // would be 512 and is cut to 300. The limit on the shift keeps the number from
            // overflowing.
            int wait = std::min(kMaxBackoffSeconds, kFirstBackoffSeconds << std::min(attempts_ - 1, 8));
            // Later may have set a longer pause from the service's answer, and the longer one is
            // kept.
            nextTry_ = std::max(nextTry_, std::chrono::steady_clock::now() + std::chrono::seconds(wait));
        }
        finished();
    });
}

// Sends the outbox without waiting for nextTry_. A failure here does not lengthen the backoff;
// only Retry does that. done may be empty.
void Leaderboard::Flush(std::function<void(bool)> done) {
    Post([this, done](std::function<void()> finished) {
        SendOutbox([this, done, finished](bool ok) {
            if (ok) attempts_ = 0;
            if (done) Answer([done, ok] { done(ok); });
            finished();
        });
    });
}

// False means the answer as a whole was unusable; an empty list of entries is a success with no
// rows.
bool Leaderboard::ParseRows(const Http& r, size_t limit, std::vector<LeaderboardEntry>& rows) {
    rows.clear();
    nlohmann::json j = nlohmann::json::parse(r.body, nullptr, false);
    if (r.status != 200 || !j.is_object() || !j["entries"].is_array()) return false;
    // Whole numbers that fit 64 signed bits; larger ones do not wrap into negative scores.
    auto whole = [](const nlohmann::json& v, int64_t& out) {
        // 9223372036854775807 is accepted and one more is refused, which drops the row for a rank
        // or score.
        if (!v.is_number_integer()) return false;
        if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT64_MAX)) return false;
        out = v.get<int64_t>();
        return true;
    };
    for (const auto& e : j["entries"]) {
        // No more rows than asked for: the rivals of a run's record are bounded too.
        if (rows.size() >= limit) break;
        LeaderboardEntry row;
        // A row with a missing or mistyped field is skipped and the rest are kept. Each contains
        // comes before its lookup because e is const, and looking up an absent key in a const
        // object is undefined.
        if (!e.is_object() || !e.contains("rank") || !e.contains("score") || !whole(e["rank"], row.rank) ||
            !whole(e["score"], row.score) || !e.contains("name") || !e["name"].is_string() ||
            !e.contains("player") || !e["player"].is_string())
            continue;
        row.name = e["name"];
        row.player = e["player"];
        // Optional (an older service sends neither); a value out of reason is no advantage shown.
        int64_t n = 0;
        if (e.contains("multiplier") && whole(e["multiplier"], n) && n >= 1 && n <= 1000) row.multiplier = n;
        if (e.contains("extraLives") && whole(e["extraLives"], n) && n >= 0 && n <= 1000000) row.extraLives = n;
        if (e.contains("run") && e["run"].is_string() && ValidRunId(e["run"])) row.run = e["run"];
        rows.push_back(std::move(row));
    }
    return true;
}

// The query has to end in "?" or "&", as the limit is appended directly: "?around=ab&" with 10
// gives ?around=ab&limit=10.
void Leaderboard::FetchRows(const std::string& query, size_t limit,
                            std::function<void(bool, std::vector<LeaderboardEntry>)> done) {
    Request("GET", "/v1/leaderboard" + query + "limit=" + std::to_string(limit), "", false,
            [limit, done](const Http& r) {
                std::vector<LeaderboardEntry> rows;
                bool ok = ParseRows(r, limit, rows);
                done(ok, std::move(rows));
            });
}

// Asks for the rows around this player and falls back to the top rows when there is no player id,
// the request fails or no rows come back. done gets false only if the top rows fail too.
void Leaderboard::LoadAround(int n, std::function<void(bool, std::vector<LeaderboardEntry>)> done) {
    Post([this, n, done](std::function<void()> finished) {
        OpenDb();
        // A request for 0 rows becomes 1, and one for 500 becomes 100.
        const size_t limit = size_t(std::clamp(n, 1, 100));
        auto answer = [this, done, finished](bool ok, std::vector<LeaderboardEntry> rows) {
            Answer([done, ok, rows] { done(ok, rows); });
            finished();
        };
        // A player without a verified score has no rank yet: the top rows stand in.
        auto top = [this, limit, answer] { FetchRows("?", limit, answer); };
        // An install registers at its first start with the service, so that even its first run
        // is flown as its player's.
        Register([this, limit, answer, top](bool) {
            std::string me = playerId();
            if (me.empty()) return top();
            FetchRows("?around=" + me + "&", limit, [answer, top](bool ok, std::vector<LeaderboardEntry> rows) {
                if (!ok || rows.empty()) return top();
                answer(ok, std::move(rows));
            });
        });
    });
}

// Works like LoadAround for a named board but does not register: a player without an id gets the
// top rows.
void Leaderboard::LoadBoardAround(const std::string& board, int n,
                                  std::function<void(bool, std::vector<LeaderboardEntry>)> done) {
    Post([this, board, n, done](std::function<void()> finished) {
        OpenDb();
        const size_t limit = size_t(std::clamp(n, 1, 100));
        const std::string on = "?board=" + board + "&";
        auto answer = [this, done, finished](bool ok, std::vector<LeaderboardEntry> rows) {
            Answer([done, ok, rows] { done(ok, rows); });
            finished();
        };
        auto top = [this, on, limit, answer] { FetchRows(on, limit, answer); };
        std::string me = playerId();
        if (me.empty()) return top();
        FetchRows(on + "around=" + me + "&", limit, [answer, top](bool ok, std::vector<LeaderboardEntry> rows) {
            if (!ok || rows.empty()) return top();
            answer(ok, std::move(rows));
        });
    });
}

// The top rows need no account, so the store is not opened and nobody is registered.
void Leaderboard::LoadTop(int n, std::function<void(bool, std::vector<LeaderboardEntry>)> done) {
    Post([this, n, done](std::function<void()> finished) {
        FetchRows("?", size_t(std::clamp(n, 1, 100)),
                  [this, done, finished](bool ok, std::vector<LeaderboardEntry> rows) {
                      Answer([done, ok, rows] { done(ok, rows); });
                      finished();
                  });
    });
}

// Registers if needed, sends the new name and, only on a 200, keeps it in memory and in the store.
void Leaderboard::Rename(const std::string& name, std::function<void(bool)> done) {
    Post([this, name, done](std::function<void()> finished) {
        OpenDb();
        const std::string body = nlohmann::json{{"name", name}}.dump();
        auto end = [this, done, finished](bool ok) {
            if (done) Answer([done, ok] { done(ok); });
            finished();
        };
        auto stored = [this, name, end](const Http& r) {
            const bool ok = r.status == 200;
            if (ok) {
                {
                    std::lock_guard lock(mutex_);
                    playerName_ = name;
                }
                sqlite3_stmt* st = nullptr;
                if (sqlite3_prepare_v2(
                        conn_->db, "INSERT OR REPLACE INTO leaderboard_account(key, value) VALUES('name', ?)",
                        -1, &st, nullptr) == SQLITE_OK) {
                    sqlite3_bind_text(st, 1, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
                    // The caller's result follows the service's answer, not this write: if the
                    // write fails, the new name lasts for the session.
                    if (sqlite3_step(st) == SQLITE_DONE) Committed();
                }
                sqlite3_finalize(st);
            }
            end(ok);
        };
        Register([this, body, end, stored](bool registered) {
            if (!registered) return end(false);
            Request("PATCH", "/v1/players/me", body, true, [this, body, end, stored](const Http& r) {
                // An unknown player is registered anew and the name sent once more. That second
                // answer goes straight to stored, so this cannot loop.
                if (!Forgotten(r)) return stored(r);
                Forget();
                Register([this, body, end, stored](bool again) {
                    if (!again) return end(false);
                    Request("PATCH", "/v1/players/me", body, true, stored);
                });
            });
        });
    });
}

// Gets the ticket for a day as a registered player. The answer has to name the same day, so a
// ticket for another day is refused; each failure gives false and an empty string.
void Leaderboard::FetchDailyTicket(const std::string& day, std::function<void(bool, std::string)> done) {
    Post([this, day, done](std::function<void()> finished) {
        OpenDb();
        auto end = [this, done, finished](bool ok, std::string ticket) {
            Answer([done, ok, ticket] { done(ok, ticket); });
            finished();
        };
        Register([this, day, end](bool registered) {
            if (!registered) return end(false, "");
            Request("GET", "/v1/daily?day=" + day, "", true, [end, day](const Http& r) {
                nlohmann::json j = nlohmann::json::parse(r.body, nullptr, false);
                if (r.status != 200 || !j.is_object() || !j.contains("ticket") || !j["ticket"].is_string() ||
                    j.value("day", "") != day)
                    return end(false, "");
                std::string t = j["ticket"];
                // A ticket is hex; anything else from a broken service is not kept.
                if (t.empty() || t.size() > 128 || t.find_first_not_of("0123456789abcdef") != std::string::npos)
                    return end(false, "");
                end(true, t);
            });
        });
    });
}

// Needs two requests, one for the day's first entry and one for the path of that entry's run. No
// account is used, and the path's body is passed on as it came.
void Leaderboard::FetchDailyLeaderPath(const std::string& day, std::function<void(bool, std::string)> done) {
    Post([this, day, done](std::function<void()> finished) {
        OpenDb();
        auto end = [this, done, finished](bool ok, std::string path) {
            Answer([done, ok, path] { done(ok, path); });
            finished();
        };
        Request("GET", "/v1/leaderboard?board=daily&period=" + day + "&limit=1", "", false,
                [this, end](const Http& r) {
                    nlohmann::json j = nlohmann::json::parse(r.body, nullptr, false);
                    if (r.status != 200 || !j.is_object() || !j["entries"].is_array() || j["entries"].empty() ||
                        !j["entries"][0].is_object() || !j["entries"][0].contains("run") ||
                        !j["entries"][0]["run"].is_string())
                        return end(false, "");
                    std::string run = j["entries"][0]["run"];
                    // A run id goes into the next address: only what the service's ids are made of.
                    if (run.empty() || run.size() > 64 || run.find_first_not_of("0123456789abcdef-") != std::string::npos)
                        return end(false, "");
                    Request("GET", "/v1/runs/" + run + "/path", "", false, [end](const Http& p) {
                        if (p.status != 200) return end(false, "");
                        end(true, p.body);
                    });
                });
    });
}

// Takes 16 to 64 characters of lower-case hex digits and dashes, which fits both NewRunId's 64
// digits and a lower-case UUID of 36.
bool Leaderboard::ValidRunId(const std::string& run) {
    return run.size() >= 16 && run.size() <= 64 && run.find_first_not_of("0123456789abcdef-") == std::string::npos;
}

void Leaderboard::FetchRunRecord(const std::string& run, std::function<void(WatchedRun)> done) {
    Post([this, run, done](std::function<void()> finished) {
        using Fault = WatchedRun::Fault;
        auto end = [this, done, finished](WatchedRun w) {
            Answer([done, w] { done(w); });
            finished();
        };
        auto fail = [end](Fault f) {
            WatchedRun w;
            w.fault = f;
            end(std::move(w));
        };
        // Checked before any request, as the id becomes part of the address.
        if (!ValidRunId(run)) return fail(Fault::NotFound);
        Request("GET", "/v1/runs/" + run + "/record", "", false, [end, fail, run](const Http& r) {
            if (r.status == 0) return fail(Fault::Offline);
            if (r.status == 404) return fail(Fault::NotFound);
            if (r.status >= 500) return fail(Fault::StorageDown);
            nlohmann::json j = nlohmann::json::parse(r.body, nullptr, false);
            // Other statuses, a missing or mistyped field, or a record under a different id than
            // the one asked for all end as Broken. Only the player is optional.
            if (r.status != 200 || !j.is_object() || !j.contains("record") || !j["record"].is_object() ||
                !j.contains("score") || !j["score"].is_number_integer() || !j.contains("build") ||
                !j["build"].is_string() || !j.contains("id") || j["id"] != run)
                return fail(Fault::Broken);
            WatchedRun w;
            w.id = run;
            if (j.contains("player") && j["player"].is_string()) w.player = j["player"];
            w.build = j["build"];
            // A score beyond 64 signed bits is held at INT64_MAX, where ParseRows drops the row
            // instead.
            w.score = j["score"].is_number_unsigned() && j["score"].get<uint64_t>() > uint64_t(INT64_MAX)
                          ? INT64_MAX
                          : j["score"].get<int64_t>();
            // The record is written out afresh from the parsed value, so its spacing and order of
            // keys may differ from the service's text.
            w.record = j["record"].dump();
            end(std::move(w));
        });
    });
}

// The worker's loop: it sleeps until a job is posted or a retry falls due, runs it, and ends when
// stopping_ is set.
void Leaderboard::Work() {
    {
        std::lock_guard lock(mutex_);
        busy_ = true;
    }
    // Tries again here if the constructor could not open the store or read the account.
    OpenDb();
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            busy_ = false;
            idle_.notify_all();
            // Decides how to sleep: with runs waiting, until nextTry_ at the latest, otherwise
            // until a job or the stop comes. Post wakes either wait.
            auto due = [this] { return keep_ && waiting_ > 0 && !url_.empty() && transport_ != nullptr && !paused_; };
            if (due())
                wake_.wait_until(lock, nextTry_, [this] { return stopping_ || !tasks_.empty(); });
            else
                wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (stopping_) return;
            // Set under the same lock that takes the job, so WaitIdle cannot see an empty queue
            // while a job is about to run.
            busy_ = true;
            if (!tasks_.empty()) {
                job = std::move(tasks_.front());
                tasks_.pop_front();
            }
        }
        // No job means the timed wait ran out, so a retry is due.
        if (!job) job = [this](std::function<void()> finished) { Retry(std::move(finished)); };
        // The worker's transport answers before it returns: the job is over when this does.
        job([] {});
    }
}

}  // namespace platform
