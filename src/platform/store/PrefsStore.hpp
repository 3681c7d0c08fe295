#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <variant>

struct sqlite3;

namespace platform {

// The key-value preferences store on one SQLite database. Reads and writes work on memory;
// Save() writes every change since the last save in one transaction that is durable when it
// returns, so a crash at any moment leaves either the old or the new contents, never a mix.
// A save that fails keeps its changes pending for the next one.
class PrefsStore {
  public:
    using Value = std::variant<int64_t, std::string>;
    // Extra writes of the engine (queues, caches) that must commit with the values or not at all.
    using Alongside = std::function<bool(sqlite3* db)>;

    PrefsStore() = default;
    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    // Opens (or creates) dir/fileName. Only a database SQLite reports as corrupt is moved aside
    // and replaced by an empty one. A store locked by another program is waited for; one that
    // stays locked, or that this user may not read or write, is left untouched and the game
    // runs without saving. Returns whether saves can be written.
    bool Open(const std::string& dir, const std::string& fileName);
    void Close();
    const std::string& path() const { return path_; }
    // How long Open waits for a store another program holds locked (default 10 s).
    void SetBusyWait(int milliseconds) { busyWaitMs_ = milliseconds; }
    // Called after every successful commit (a browser build copies its files to lasting storage).
    void SetCommitHook(std::function<void()> hook) { commitHook_ = std::move(hook); }

    // Why saves are not written (empty while they are).
    const std::string& notSavingReason() const { return notSaving_; }

    // No key at all, not even one of an unreadable type: a store the game has never written.
    bool IsEmpty() const { return values_.empty() && unreadable_.empty(); }
    bool HasKey(const std::string& key) const;
    // A key is there, whether or not its value has a readable type.
    bool Contains(const std::string& key) const { return HasKey(key) || unreadable_.count(key) != 0; }
    // Wrong type or a value outside 32 bits reads as absent, with an error line.
    int GetInt(const std::string& key, int defaultValue = 0) const;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    void SetInt(const std::string& key, int value);
    void SetString(const std::string& key, const std::string& value);
    void DeleteKey(const std::string& key);
    void DeleteAll();
    // Before overwriting a value no read returns (a type the store does not read, a number past
    // 32 bits, or one of the other type than the value written over it), or before clearing
    // everything, the database is copied to FILE.before-reset-DATE beside it.
    bool Save(const Alongside& alongside = {});

    const std::map<std::string, Value>& values() const { return values_; }

  private:
    int Connect(int busyMs);
    int Read();
    int Prepare();
    int Attempt(int busyMs);
    bool CreateLater();
    void CheckJournals();
    bool KeepCopy();
    bool MoveAside(const std::string& why);
    void StopSaving(const std::string& why);
    std::string Describe(int rc) const;

    sqlite3* db_ = nullptr;
    std::string dir_;
    std::string fileName_;
    std::string path_;
    std::map<std::string, Value> values_;
    std::set<std::string> unreadable_;  // keys whose stored values no read returns (type or range)
    std::map<std::string, size_t> storedKind_;  // the type (Value's index) of each value in the file
    std::set<std::string> changed_;
    bool clearAll_ = false;
    bool createLater_ = false;  // a new store could not be made (full disk): the next save tries
    std::string notSaving_;
    int busyWaitMs_ = 10000;
    std::function<void()> commitHook_;
};

}  // namespace platform
