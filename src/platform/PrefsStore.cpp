/*
 * Holds preferences in a map and writes changes to an SQLite table on request. Open loads the
 * whole table; the getters and setters then touch memory alone, while changed_ names the keys to
 * write and clearAll_ records a wipe. Save replays those two in one transaction, the wipe first.
 * When the database cannot be opened or read, Open has it renamed and tries once more with a new
 * one.
 */
#include "platform/PrefsStore.hpp"

#include <sqlite3.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/Log.hpp"

namespace platform {
namespace fs = std::filesystem;

PrefsStore::~PrefsStore() {
    Close();
}

void PrefsStore::Close() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

bool PrefsStore::Open(const std::string& dir) {
    Close();
    values_.clear();
    changed_.clear();
    clearAll_ = false;
    dir_ = dir;
    std::error_code ec;
    fs::create_directories(dir, ec);
    path_ = (fs::path(dir) / "prefs.db").string();
    if (OpenFile() && Load()) return true;
    // The message belongs to the connection; it is copied into the string argument before
    // MoveAside closes that connection.
    MoveAside(db_ ? sqlite3_errmsg(db_) : "cannot open");
    // The failed Load may have read some rows before it stopped.
    values_.clear();
    if (OpenFile() && Load()) return true;
    Log::Error("Preferences store unavailable at " + path_ + "; progress will not be kept");
    Close();
    return false;
}

bool PrefsStore::OpenFile() {
    Close();
    // SQLite can hand back a connection even when opening fails, so db_ may be set on this path;
    // it supplies the error text and is freed by the next Close.
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
        return false;
    sqlite3_busy_timeout(db_, 2000);
    // Durable commits: a save that returned is on the disk.
    return sqlite3_exec(db_,
                        "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"
                        "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL);",
                        nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool PrefsStore::Load() {
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK) return false;
    bool ok = false;
    // quick_check answers with the single row "ok" when it finds nothing wrong, and with
    // descriptions of the problems otherwise.
    if (sqlite3_step(check) == SQLITE_ROW) {
        const unsigned char* verdict = sqlite3_column_text(check, 0);
        ok = verdict && std::string(reinterpret_cast<const char*>(verdict)) == "ok";
    }
    sqlite3_finalize(check);
    if (!ok) return false;

    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, value FROM prefs", -1, &st, nullptr) != SQLITE_OK) return false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char* k = sqlite3_column_text(st, 0);
        if (!k) continue;
        std::string key(reinterpret_cast<const char*>(k));
        switch (sqlite3_column_type(st, 1)) {
            case SQLITE_INTEGER:
                values_[key] = int64_t(sqlite3_column_int64(st, 1));
                break;
            case SQLITE_TEXT:
                values_[key] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
                break;
            default:
                Log::Error("Preferences: ignoring key " + key + " with a value of an unknown type");
        }
    }
    sqlite3_finalize(st);
    // The loop also ends on an error; only SQLITE_DONE means every row was read.
    return rc == SQLITE_DONE;
}

void PrefsStore::MoveAside(const std::string& why) {
    Close();
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string aside = path_ + ".damaged-" + stamp;
    std::error_code ec;
    // Two moves within one second share a stamp, so -1, -2 and so on are tried until the name is
    // free.
    for (int n = 1; fs::exists(aside, ec); ++n) aside = path_ + ".damaged-" + stamp + "-" + std::to_string(n);
    fs::rename(path_, aside, ec);
    // A rollback journal goes with its database: if it stayed, SQLite could apply it to the new
    // file of the same name. Often there is none, and the failed rename is ignored.
    fs::rename(path_ + "-journal", aside + "-journal", ec);
    Log::Error("Preferences database " + path_ + " is damaged (" + why + "); moved it to " + aside +
               " and starting fresh");
}

bool PrefsStore::HasKey(const std::string& key) const {
    return values_.count(key) != 0;
}

int PrefsStore::GetInt(const std::string& key, int defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (auto* i = std::get_if<int64_t>(&it->second)) {
        // With a 32-bit int, a stored 3000000000 is above 2147483647 and yields the default
        // instead of a wrapped number.
        if (*i >= INT_MIN && *i <= INT_MAX) return int(*i);
        Log::Error("Preferences: " + key + " holds " + std::to_string(*i) +
                   ", outside the integer range; ignored");
        return defaultValue;
    }
    Log::Error("Preferences: " + key + " holds text where a number belongs; ignored");
    return defaultValue;
}

std::string PrefsStore::GetString(const std::string& key, const std::string& defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    Log::Error("Preferences: " + key + " holds a number where text belongs; ignored");
    return defaultValue;
}

void PrefsStore::SetInt(const std::string& key, int value) {
    values_[key] = int64_t(value);
    changed_.insert(key);
}
void PrefsStore::SetString(const std::string& key, const std::string& value) {
    values_[key] = value;
    changed_.insert(key);
}
void PrefsStore::DeleteKey(const std::string& key) {
    values_.erase(key);
    // A changed key with no entry in values_ is how Save knows to delete the row.
    changed_.insert(key);
}
void PrefsStore::DeleteAll() {
    values_.clear();
    // Earlier changes are covered by the wipe; keys set afterwards are recorded anew and written
    // after it.
    changed_.clear();
    clearAll_ = true;
}

bool PrefsStore::Save() {
    if (!db_) {
        Log::Error("Preferences: no database, the save is lost");
        return false;
    }
    // The error text is read before ROLLBACK, which would replace it. changed_ and clearAll_ stay
    // as they were, so a later Save tries the same changes again.
    auto fail = [&](const char* what) {
        Log::Error(std::string("Preferences: save failed (") + what + "): " + sqlite3_errmsg(db_));
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };
    // IMMEDIATE takes the write lock now, so a competing writer shows up here and not halfway
    // through.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("begin");
    if (clearAll_ && sqlite3_exec(db_, "DELETE FROM prefs", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail("clear");
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* del = nullptr;
    if (sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO prefs(key, value) VALUES(?, ?)", -1, &put, nullptr) !=
            SQLITE_OK ||
        sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?", -1, &del, nullptr) != SQLITE_OK) {
        sqlite3_finalize(put);
        return fail("prepare");
    }
    bool ok = true;
    for (const std::string& key : changed_) {
        auto it = values_.find(key);
        sqlite3_stmt* st = it == values_.end() ? del : put;
        sqlite3_bind_text(st, 1, key.c_str(), int(key.size()), SQLITE_TRANSIENT);
        if (it != values_.end()) {
            if (auto* i = std::get_if<int64_t>(&it->second)) {
                sqlite3_bind_int64(st, 2, *i);
            } else {
                const auto& text = std::get<std::string>(it->second);
                sqlite3_bind_text(st, 2, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
        ok = sqlite3_step(st) == SQLITE_DONE;
        // A statement must be reset before the next key can be bound to it.
        sqlite3_reset(st);
        if (!ok) break;
    }
    sqlite3_finalize(put);
    sqlite3_finalize(del);
    if (!ok) return fail("write");
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("commit");
    changed_.clear();
    clearAll_ = false;
    return true;
}

}  // namespace platform
