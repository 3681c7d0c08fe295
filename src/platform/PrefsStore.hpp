#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <variant>

struct sqlite3;

namespace platform {

// The key-value preferences store on one SQLite database. Reads and writes work on memory;
// Save() writes every change since the last save in one transaction that is durable when it
// returns, so a crash at any moment leaves either the old or the new contents, never a mix.
class PrefsStore {
  public:
    using Value = std::variant<int64_t, std::string>;

    PrefsStore() = default;
    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    // Opens (or creates) dir/prefs.db. A damaged database is moved aside, logged, and replaced by
    // an empty one. Returns false only when no database can be had at all (the store then lives in
    // memory and Save() reports failure).
    bool Open(const std::string& dir);
    void Close();
    const std::string& path() const { return path_; }

    bool HasKey(const std::string& key) const;
    // Wrong type or a value outside 32 bits reads as absent, with an error line.
    int GetInt(const std::string& key, int defaultValue = 0) const;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    void SetInt(const std::string& key, int value);
    void SetString(const std::string& key, const std::string& value);
    void DeleteKey(const std::string& key);
    void DeleteAll();
    bool Save();

    const std::map<std::string, Value>& values() const { return values_; }

  private:
    bool OpenFile();
    bool Load();
    void MoveAside(const std::string& why);

    sqlite3* db_ = nullptr;
    std::string dir_;
    std::string path_;
    std::map<std::string, Value> values_;
    std::set<std::string> changed_;
    bool clearAll_ = false;
};

}  // namespace platform
