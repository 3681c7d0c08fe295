#include "platform/services/Leaderboard.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <stdexcept>

#include "platform/core/Json.hpp"
#include "platform/core/Log.hpp"

#ifndef __EMSCRIPTEN__
#include <curl/curl.h>

#include <nlohmann/json.hpp>
#endif

namespace platform {
namespace {

const char* kSchema =
    "CREATE TABLE IF NOT EXISTS leaderboard_outbox(id TEXT PRIMARY KEY, body TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS leaderboard_account(key TEXT PRIMARY KEY, value TEXT NOT NULL);";

// Longest pause between two tries to send, and the first one.
constexpr int kMaxBackoffSeconds = 300;
constexpr int kFirstBackoffSeconds = 2;

#ifndef __EMSCRIPTEN__
// The body so far; past the limit the transfer stops (curl ends it when a callback takes less).
struct Sink {
    std::string body;
    bool tooLarge = false;
};
size_t Collect(char* data, size_t size, size_t n, void* out) {
    auto* sink = static_cast<Sink*>(out);
    if (sink->body.size() + size * n > Leaderboard::kMaxAnswerBytes) {
        sink->tooLarge = true;
        return 0;
    }
    sink->body.append(data, size * n);
    return size * n;
}
size_t Header(char* data, size_t size, size_t n, void* out) {
    std::string line(data, size * n);
    const std::string key = "retry-after:";
    std::string lower = line;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (lower.rfind(key, 0) == 0) {
        // Seconds; anything else (a date, garbage, a huge number) gives no or a bounded pause.
        long v = std::strtol(line.c_str() + key.size(), nullptr, 10);
        *static_cast<int*>(out) = int(std::clamp(v, 0L, 3600L));
    }
    return size * n;
}

Leaderboard::Http CurlRequest(const std::string& method, const std::string& url, const std::string& token,
                              const std::string& body) {
    thread_local std::unique_ptr<CURL, void (*)(CURL*)> handle(curl_easy_init(), curl_easy_cleanup);
    CURL* h = handle.get();
    Leaderboard::Http out;
    if (!h) return out;
    curl_easy_reset(h);
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    // Only the web's own protocols, whatever the address setting says.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 5L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, 15L);
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (method != "GET") {
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, long(body.size()));
    }
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    std::string auth = "Authorization: Bearer " + token;
    if (!token.empty()) headers = curl_slist_append(headers, auth.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    Sink sink;
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    // An answer that announces its size is refused before its body comes.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(Leaderboard::kMaxAnswerBytes));
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, Header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &out.retryAfter);
    const CURLcode rc = curl_easy_perform(h);
    if (rc == CURLE_OK) {
        long code = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
        out.status = int(code);
        out.body = std::move(sink.body);
    } else if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        out.fault = "its answer is larger than " + std::to_string(Leaderboard::kMaxAnswerBytes >> 10) + " KiB";
    }
    curl_slist_free_all(headers);
    return out;
}
#endif

}  // namespace

Leaderboard::Transport Leaderboard::DefaultTransport() {
#ifdef __EMSCRIPTEN__
    return nullptr;
#else
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return CurlRequest;
#endif
}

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
    : dbPath_(store.path()),
      keep_(store.notSavingReason().empty()),
      url_(std::move(url)),
      transport_(std::move(transport)) {
    while (!url_.empty() && url_.back() == '/') url_.pop_back();
    // The account is read before the first frame: a run's world is made from its player's id,
    // so it must not depend on how soon a thread got to the store.
    if (keep_) OpenDb();
    try {
        worker_ = std::thread([this] { Work(); });
    } catch (const std::exception&) {
        // No threads here (a browser build without them): the requests, which then have no
        // transport and answer at once, run on the caller's thread.
        OpenDb();
    }
}

Leaderboard::~Leaderboard() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
    if (db_) sqlite3_close(db_);
}

PrefsStore::Alongside Leaderboard::Queue(const std::string& runId, const std::string& recordJson) {
    // The service takes the run's id inside its record object.
    std::string body = "{\"id\":" + Json::Quote(runId) + (recordJson.size() > 2 ? "," : "") +
                       (recordJson.empty() ? "}" : recordJson.substr(1));
    return [this, runId, body](sqlite3* db) {
        if (sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) return false;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO leaderboard_outbox(id, body) VALUES(?, ?)", -1, &st,
                               nullptr) != SQLITE_OK)
            return false;
        sqlite3_bind_text(st, 1, runId.c_str(), int(runId.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, body.c_str(), int(body.size()), SQLITE_TRANSIENT);
        bool ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_finalize(st);
        if (ok) ++waiting_;
        return ok;
    };
}

void Leaderboard::Post(Task task) {
    if (!worker_.joinable()) return task();
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_all();
}

void Leaderboard::Answer(Task handler) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(handler));
}

void Leaderboard::OnInput() {
    std::vector<Task> ready;
    {
        std::lock_guard lock(mutex_);
        ready.swap(answers_);
    }
    for (Task& t : ready) t();
}

void Leaderboard::WaitIdle() {
    if (!worker_.joinable()) return;
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return stopping_ || (tasks_.empty() && !busy_); });
}

std::string Leaderboard::playerId() const {
    std::lock_guard lock(mutex_);
    return playerId_;
}
std::string Leaderboard::playerName() const {
    std::lock_guard lock(mutex_);
    return playerName_;
}

// Opens the worker's connection and reads the account. Until the account has been read (not
// merely missed: a store another program holds is busy), nothing may register, or a passing
// lock would cost the install its player.
bool Leaderboard::OpenDb() {
    if (!db_) {
        const int flags = keep_ ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
        if (dbPath_.empty() || sqlite3_open_v2(dbPath_.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            if (db_) sqlite3_close(db_);
            db_ = nullptr;
            return false;
        }
        sqlite3_busy_timeout(db_, 5000);
    }
    if (accountRead_) return true;
    // Only read here: the tables are made by the first save that queues a run, or a registration.
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT key, value FROM leaderboard_account", -1, &st, nullptr);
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
    if (sqlite3_prepare_v2(db_, "SELECT COUNT(*) FROM leaderboard_outbox", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        waiting_ = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return accountRead_;
}

Leaderboard::Http Leaderboard::Request(const std::string& method, const std::string& path, const std::string& body,
                                       bool auth) {
    if (url_.empty() || !transport_) return {};
    std::string token;
    if (auth) {
        std::lock_guard lock(mutex_);
        token = token_;
    }
    Http r = transport_(method, url_ + path, token, body);
    if (r.body.size() > kMaxAnswerBytes) {
        r = {};
        r.fault = "its answer is larger than " + std::to_string(kMaxAnswerBytes >> 10) + " KiB";
    }
    if (!r.fault.empty()) {
        std::string line = "Leaderboard: " + method + " " + path + " got no usable answer: " + r.fault;
        Answer([line] { Log::Error(line); });
    }
    online_ = r.status != 0;
    return r;
}

bool Leaderboard::Forgotten(const Http& r) {
#ifdef __EMSCRIPTEN__
    (void)r;
    return false;
#else
    if (r.status != 401) return false;
    nlohmann::json j = nlohmann::json::parse(r.body, nullptr, false);
    return j.is_object() && j.contains("error") && j["error"] == "unknown player";
#endif
}

void Leaderboard::Forget() {
    std::lock_guard lock(mutex_);
    playerId_.clear();
    playerName_.clear();
    token_.clear();
}

// A failed try: the service's own pause, when it names one, comes before the usual backoff.
void Leaderboard::Later(const Http& r) {
    if (r.retryAfter > 0)
        nextTry_ = std::max(nextTry_, std::chrono::steady_clock::now() + std::chrono::seconds(r.retryAfter));
}

bool Leaderboard::Register() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    if (!keep_ || !accountRead_) return false;
    {
        std::lock_guard lock(mutex_);
        if (!token_.empty()) return true;
    }
    Http r = Request("POST", "/v1/players", "", false);
    if (r.status != 201) return false;
    nlohmann::json j = nlohmann::json::parse(r.body, nullptr, false);
    if (!j.is_object() || !j["id"].is_string() || !j["token"].is_string() || !j["name"].is_string()) return false;
    const std::string id = j["id"], name = j["name"], token = j["token"];
    {
        std::lock_guard lock(mutex_);
        playerId_ = id;
        playerName_ = name;
        token_ = token;
    }
    // The account's three rows go together, replacing any earlier account's.
    bool stored = db_ && sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    stored = stored && sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* st = nullptr;
    stored = stored && sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO leaderboard_account(key, value) VALUES(?, ?)",
                                          -1, &st, nullptr) == SQLITE_OK;
    for (auto [k, v] : {std::pair<const char*, const std::string*>{"player", &id}, {"name", &name}, {"token", &token}}) {
        if (!stored) break;
        sqlite3_bind_text(st, 1, k, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, v->c_str(), int(v->size()), SQLITE_TRANSIENT);
        stored = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    stored = stored && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    std::string line = stored ? "Leaderboard: registered as player " + id
                              : "Leaderboard: registered as player " + id +
                                    ", but the account could not be saved; it lasts until the game closes";
    Answer([line, stored] { stored ? Log::Info(line) : Log::Error(line); });
    return true;
#endif
}

bool Leaderboard::SendOutbox() {
    if (!OpenDb()) return false;
    std::vector<std::pair<std::string, std::string>> rows;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT id, body FROM leaderboard_outbox ORDER BY rowid", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            if (sqlite3_column_text(st, 0) && sqlite3_column_text(st, 1))
                rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                  reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    }
    sqlite3_finalize(st);
    // No table is an empty outbox; a busy store is tried again later.
    if (rc != SQLITE_DONE && rc != SQLITE_ERROR) return false;
    waiting_ = int(rows.size());
    if (rows.empty()) return true;
    // A store that is not saving cannot note a run as sent: its runs wait for a start that saves.
    if (!keep_ || !Register()) return false;
    bool registeredAgain = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string& id = rows[i].first;
        const std::string& body = rows[i].second;
        Http r = Request("POST", "/v1/runs", body, true);
        if (Forgotten(r) && !registeredAgain) {
            // Only the service's word that it does not know this player makes a new one.
            registeredAgain = true;
            std::string old = playerId();
            Answer([old] { Log::Error("Leaderboard: the service does not know player " + old + "; registering anew"); });
            Forget();
            if (!Register()) return false;
            --i;
            continue;
        }
        if (r.status == 0 || r.status == 401 || r.status == 429 || r.status >= 500) {
            // Away, busy, or a fault of its own (its storage, say): the account stays, the run waits.
            Later(r);
            return false;
        }
        // Answered: accepted (202), or refused for good (400, 409, 413): either way it is done.
        if (r.status != 202) {
            int code = r.status;
            std::string refused = id;
            Answer([refused, code] { Log::Error("Leaderboard: the service refused run " + refused + " (" +
                                           std::to_string(code) + ")"); });
        }
        if (sqlite3_prepare_v2(db_, "DELETE FROM leaderboard_outbox WHERE id = ?", -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, id.c_str(), int(id.size()), SQLITE_TRANSIENT);
            sqlite3_step(st);
        }
        sqlite3_finalize(st);
        waiting_ = std::max(0, waiting_ - 1);
    }
    return waiting_ == 0;
}

void Leaderboard::Flush(std::function<void(bool)> done) {
    Post([this, done] {
        bool ok = SendOutbox();
        if (ok) attempts_ = 0;
        if (done) Answer([done, ok] { done(ok); });
    });
}

bool Leaderboard::FetchRows(const std::string& query, size_t limit, std::vector<LeaderboardEntry>& rows) {
    rows.clear();
#ifdef __EMSCRIPTEN__
    (void)query;
    (void)limit;
    return false;
#else
    Http r = Request("GET", "/v1/leaderboard" + query + "limit=" + std::to_string(limit), "", false);
    nlohmann::json j = nlohmann::json::parse(r.body, nullptr, false);
    if (r.status != 200 || !j.is_object() || !j["entries"].is_array()) return false;
    // Whole numbers that fit 64 signed bits; larger ones do not wrap into negative scores.
    auto whole = [](const nlohmann::json& v, int64_t& out) {
        if (!v.is_number_integer()) return false;
        if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT64_MAX)) return false;
        out = v.get<int64_t>();
        return true;
    };
    for (const auto& e : j["entries"]) {
        // No more rows than asked for: the rivals of a run's record are bounded too.
        if (rows.size() >= limit) break;
        LeaderboardEntry row;
        if (!e.is_object() || !e.contains("rank") || !e.contains("score") || !whole(e["rank"], row.rank) ||
            !whole(e["score"], row.score) || !e.contains("name") || !e["name"].is_string() ||
            !e.contains("player") || !e["player"].is_string())
            continue;
        row.name = e["name"];
        row.player = e["player"];
        rows.push_back(std::move(row));
    }
    return true;
#endif
}

void Leaderboard::LoadAround(int n, std::function<void(bool, std::vector<LeaderboardEntry>)> done) {
    Post([this, n, done] {
        OpenDb();
        // An install registers at its first start with the service, so that even its first run
        // is flown as its player's.
        Register();
        std::string me = playerId();
        const size_t limit = size_t(std::clamp(n, 1, 100));
        std::vector<LeaderboardEntry> rows;
        bool ok = !me.empty() && FetchRows("?around=" + me + "&", limit, rows);
        // A player without a verified score has no rank yet: the top rows stand in.
        if (!ok || rows.empty()) ok = FetchRows("?", limit, rows);
        Answer([done, ok, rows] { done(ok, rows); });
    });
}

void Leaderboard::LoadTop(int n, std::function<void(bool, std::vector<LeaderboardEntry>)> done) {
    Post([this, n, done] {
        std::vector<LeaderboardEntry> rows;
        bool ok = FetchRows("?", size_t(std::clamp(n, 1, 100)), rows);
        Answer([done, ok, rows] { done(ok, rows); });
    });
}

void Leaderboard::Rename(const std::string& name, std::function<void(bool)> done) {
    Post([this, name, done] {
        bool ok = false;
#ifndef __EMSCRIPTEN__
        OpenDb();
        if (Register()) {
            const std::string body = nlohmann::json{{"name", name}}.dump();
            Http r = Request("PATCH", "/v1/players/me", body, true);
            if (Forgotten(r)) {
                Forget();
                if (Register()) r = Request("PATCH", "/v1/players/me", body, true);
            }
            ok = r.status == 200;
            if (ok) {
                {
                    std::lock_guard lock(mutex_);
                    playerName_ = name;
                }
                sqlite3_stmt* st = nullptr;
                if (sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO leaderboard_account(key, value) VALUES('name', ?)",
                                       -1, &st, nullptr) == SQLITE_OK) {
                    sqlite3_bind_text(st, 1, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
                    sqlite3_step(st);
                }
                sqlite3_finalize(st);
            }
        }
#endif
        if (done) Answer([done, ok] { done(ok); });
    });
}

void Leaderboard::Work() {
    {
        std::lock_guard lock(mutex_);
        busy_ = true;
    }
    OpenDb();
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            busy_ = false;
            idle_.notify_all();
            auto due = [this] { return keep_ && waiting_ > 0 && !url_.empty() && transport_ != nullptr; };
            if (due())
                wake_.wait_until(lock, nextTry_, [this] { return stopping_ || !tasks_.empty(); });
            else
                wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (stopping_) return;
            busy_ = true;
            if (!tasks_.empty()) {
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
        }
        if (task) {
            task();
            continue;
        }
        // The retry: a failed try doubles the pause, up to five minutes.
        if (SendOutbox()) {
            attempts_ = 0;
        } else {
            attempts_ = std::min(attempts_ + 1, 16);
            int wait = std::min(kMaxBackoffSeconds, kFirstBackoffSeconds << std::min(attempts_ - 1, 8));
            nextTry_ = std::max(nextTry_, std::chrono::steady_clock::now() + std::chrono::seconds(wait));
        }
    }
}

}  // namespace platform
