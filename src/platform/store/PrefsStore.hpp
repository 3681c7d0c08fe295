#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/Scene.hpp"

namespace platform {

// The key-value preferences store on one SQLite database. Reads and writes work on memory;
// Save() hands every change since the last save to the store's writer and returns at once (on
// the desktop the writer is a thread, in the browser, which has no threads, the commit runs at
// once and the copy to lasting storage follows asynchronously). The writer commits the saves in
// the order they were handed over, each in one durable transaction, so a crash at any moment
// leaves the contents of some save handed over, never a mix. A save is confirmed (confirmed()
// counts it) when its transaction is on the disk. A save that fails keeps its changes (and its
// rows) pending for the next one.
class PrefsStore : public FrameSystem {
  public:
    using Value = std::variant<int64_t, std::string>;
    // A row of the engine's own (an outbox's) that must commit with the values or not at all:
    // written on the writer inside the save's transaction, after the table's schema (statements
    // that create what is missing), as INSERT OR REPLACE INTO table(columns) VALUES(texts).
    struct Row {
        std::string schema;
        std::string table;
        std::vector<std::pair<std::string, std::string>> columns;  // name, text value
        // On the writer, once the row is in the transaction (again if a failed save retries it).
        std::function<void()> written;
    };
    using Rows = std::vector<Row>;

    PrefsStore();
    ~PrefsStore() override;
    // The store the game state loads and saves, lent to the scene by its owner (scene.Lend).
    static PrefsStore& Of(const Scene& scene) {
        if (PrefsStore* p = scene.Find<PrefsStore>()) return *p;
        throw NullReference("NullReferenceException: no preferences store");
    }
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
    // Returns false when this store does not save at all; the commit's outcome comes later.
    // The rows are written on the writer, inside the save's transaction, in the order given.
    bool Save(Rows rows = {});
    // Waits until the writer has committed or failed every save handed over; returns whether
    // all of them are on the disk, and passes the writer's log lines on.
    bool Flush();
    // Only the wait, from any thread (a sender that reads what the saves wrote).
    void WaitWritten() const;
    // Saves handed over since Open, and those of them on the disk.
    uint64_t handedOver() const { return handed_; }
    uint64_t confirmed() const { return confirmed_.load(); }
    // Passes the writer's log lines on (the log is the game thread's); the scene calls it each frame.
    void DeliverNotes();
    void AfterInput() override { DeliverNotes(); }

    const std::map<std::string, Value>& values() const { return values_; }

  private:
    // What one or more saves change in the file, in the order handed over.
    struct Batch {
        bool clearAll = false;
        std::map<std::string, std::optional<Value>> changes;  // nothing: delete the key
        Rows rows;
        uint64_t saves = 0;
        void Merge(Batch&& later);
    };
    void StartWriter();
    void StopWriter();
    void Work();
    void WriteQueued();
    bool Commit(Batch& batch);
    bool WriteRow(const Row& row);
    void Note(bool error, std::string text);
    int Connect(int busyMs);
    int Read();
    int Prepare();
    int Attempt(int busyMs);
    bool CreateLater(Batch& batch);
    void CheckJournals();
    bool KeepCopy(const Batch& batch);
    bool MoveAside(const std::string& why);
    void StopSaving(const std::string& why);
    std::string Describe(int rc) const;

    std::string dir_;
    std::string fileName_;
    std::string path_;
    // The game's side.
    std::map<std::string, Value> values_;
    std::set<std::string> unreadable_;  // keys whose stored values no read returns (type or range)
    std::set<std::string> changed_;
    bool clearAll_ = false;
    std::string notSaving_;
    int busyWaitMs_ = 10000;
    uint64_t handed_ = 0;
    bool live_ = false;  // a writer takes saves
    std::function<void()> commitHook_;
    // The writer's side (the game's while no writer runs: in Open, Close and in the browser).
    struct Connection;  // the SQLite connection, the source file's own
    std::unique_ptr<Connection> conn_;
    std::map<std::string, size_t> storedKind_;  // the type (Value's index) of each value in the file
    std::set<std::string> fileUnreadable_;      // unreadable_ as the file has it
    std::map<std::string, Value> fileValues_;   // what the file holds once every handed save is in
    Batch failed_;                              // changes of failed saves, for the next one
    bool createLater_ = false;  // a new store could not be made (full disk): the next save tries
    // Between the two.
    mutable std::mutex mutex_;
    mutable std::condition_variable wake_, idle_;
    std::deque<Batch> queue_;
    std::vector<std::pair<bool, std::string>> notes_;
    bool writing_ = false;
    bool stopping_ = false;
    bool allWritten_ = true;
    std::atomic<bool> stopped_{false};  // the writer gave up on the file
    std::atomic<uint64_t> confirmed_{0};
    std::thread writer_;
};

}  // namespace platform
