/*
 * Keeps preferences in memory and saves them to one SQLite file through a background writer. Reads
 * are answered from values_; setters change it and note the key, and Save turns the noted keys
 * into a Batch on queue_, which WriteQueued merges and Commit writes as one transaction. A save
 * needs a prior Open, which checks journals, reads the file and starts the writer. mutex_ guards
 * the queue, the notes and the written state, while the connection, fileValues_ and failed_ belong
 * to the writer as long as it runs. The writer leaves its messages as notes, which the game's side
 * logs.
 */
#include "platform/store/PrefsStore.hpp"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/core/Log.hpp"

namespace platform {

// db is null while no database is open, and Commit takes null as the sign that the file must still
// be made or that there is none.
struct PrefsStore::Connection {
    sqlite3* db = nullptr;
};
namespace fs = std::filesystem;

namespace {

// How long SQLite retries a locked database during a save, after a damaged file was moved aside
// and when a postponed store is made; the long wait in Open uses busyWaitMs_.
constexpr int kFirstWaitMs = 2000;
// Each statement changes nothing when its result is already there, so a second run keeps the
// existing token. The value column has no declared type, so SQLite keeps integers and text as they
// were bound and Read can tell them apart.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL);"
    // One row that names this database and that every save touches, so a journal left by a save
    // carries it and can be told apart from another database's journal.
    "CREATE TABLE IF NOT EXISTS store_identity(id INTEGER PRIMARY KEY CHECK(id = 1),"
    " token TEXT NOT NULL, saves INTEGER NOT NULL);"
    "INSERT OR IGNORE INTO store_identity VALUES(1, lower(hex(randomblob(16))), 0);";

// Local time to the second: two calls within one second give the same text, which FreeName's
// counter makes up for.
std::string Stamp() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    return stamp;
}

// base + "-DATE", with a counter when that name is taken.
std::string FreeName(const std::string& base) {
    std::string stamp = Stamp();
    std::string name = base + "-" + stamp;
    std::error_code ec;
    // The name with "-journal" must be free too, or SQLite could take a stray journal for the new
    // file's own. The counter starts at 1, after the plain stamp.
    for (int n = 1; fs::exists(name, ec) || fs::exists(name + "-journal", ec); ++n)
        name = base + "-" + stamp + "-" + std::to_string(n);
    return name;
}

// A missing file gives 0 like an empty one, and the callers treat both as "no database yet".
uintmax_t SizeOf(const std::string& path) {
    std::error_code ec;
    uintmax_t n = fs::file_size(path, ec);
    return ec ? 0 : n;
}

// "permissions rw-r----- (owner uid 0, group 0), this game runs as uid 1000"
std::string PermissionsOf(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return "it cannot be examined";
    std::string rwx;
    const char* letters = "rwxrwxrwx";
    // 0400 is the owner's read bit; shifting it right by 0 to 8 walks down to the others' execute
    // bit, so mode 0640 gives rw-r-----.
    for (int bit = 0; bit < 9; ++bit) rwx += (st.st_mode & (0400 >> bit)) ? letters[bit] : '-';
    return "permissions " + rwx + " (owner uid " + std::to_string(st.st_uid) + ", group " +
           std::to_string(st.st_gid) + "), this game runs as uid " + std::to_string(::geteuid());
}

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The low byte is SQLite's primary code and extended codes add detail above it:
// SQLITE_BUSY_SNAPSHOT is 517, or 2 * 256 + 5, and still counts as busy.
bool IsBusy(int rc) {
    return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
}
bool IsDamage(int rc) {
    return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB;
}

// Opens a copy of a database and reads its identity: empty for a sound store without one,
// nothing when SQLite cannot read it as a sound database.
std::optional<std::string> IdentityOf(const std::string& dbPath) {
    sqlite3* db = nullptr;
    std::optional<std::string> out;
    // Opened for writing because replaying a journal changes the file, so the caller must pass a
    // copy and not the real store.
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        bool sound = false;
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* v = sqlite3_column_text(st, 0);
            sound = v && std::string(reinterpret_cast<const char*>(v)) == "ok";
        }
        sqlite3_finalize(st);
        st = nullptr;
        if (sound) {
            out = "";
            if (sqlite3_prepare_v2(db, "SELECT token FROM store_identity WHERE id = 1", -1, &st, nullptr) ==
                    SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                if (const unsigned char* t = sqlite3_column_text(st, 0))
                    out = reinterpret_cast<const char*>(t);
            sqlite3_finalize(st);
        }
    }
    // Runs after a failed open as well, since SQLite usually hands out a handle even then; closing
    // a null one does nothing.
    sqlite3_close(db);
    return out;
}

}  // namespace

PrefsStore::PrefsStore() : conn_(std::make_unique<Connection>()) {}

PrefsStore::~PrefsStore() {
    Close();
}

// The order matters: the writer uses the connection and may leave notes until it has ended, so it
// is joined first, then the notes are logged, then the connection is closed. Calling it again, or
// before any Open, does no harm.
void PrefsStore::Close() {
    StopWriter();
    DeliverNotes();
    if (conn_->db) sqlite3_close(conn_->db);
    conn_->db = nullptr;
}

// Folds a later save into this one, the later value winning. {a=1, b=2} followed by a clear with
// {b=3} becomes a clear with {b=3}; Commit clears before it writes, so an older change kept here
// would come back. Rows are appended in order and a clear does not drop them.
void PrefsStore::Batch::Merge(Batch&& later) {
    if (later.clearAll) {
        clearAll = true;
        changes.clear();
    }
    for (auto& [key, value] : later.changes) changes[key] = std::move(value);
    for (auto& r : later.rows) rows.push_back(std::move(r));
    saves += later.saves;
}

// The writer's state is set before its thread starts. fileValues_ begins as a copy of values_, so
// the writer follows the saves in a map of its own and does not touch the one the game changes.
void PrefsStore::StartWriter() {
    fileValues_ = values_;
    failed_ = Batch{};
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
        allWritten_ = true;
    }
    stopped_ = false;
    confirmed_ = 0;
    handed_ = 0;
    live_ = true;
#ifndef __EMSCRIPTEN__
    writer_ = std::thread([this] { Work(); });
#endif
}

// Every save handed over is written before the writer ends.
void PrefsStore::StopWriter() {
    live_ = false;
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so the writer cannot miss it between testing its condition and
        // going to sleep.
        stopping_ = true;
    }
    wake_.notify_all();
    if (writer_.joinable()) writer_.join();
}

void PrefsStore::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // An empty queue after the wait means stopping_ is set. With saves still queued, the loop
        // writes them and tests again.
        if (queue_.empty()) return;
        // WriteQueued locks mutex_ itself, so holding it here would deadlock; releasing it also
        // lets Save queue more during a slow commit.
        lock.unlock();
        WriteQueued();
        lock.lock();
    }
}

// Takes everything handed over so far and commits it, after what failed before, as one
// transaction: the order of the saves is kept, and a kill leaves all of it or none.
void PrefsStore::WriteQueued() {
    // A failed batch is the base on which newer saves are merged, so it is retried together with
    // the next save and not on its own.
    Batch batch = std::move(failed_);
    failed_ = Batch{};
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return;
        // Set under the same lock that empties the queue, so WaitWritten cannot find the queue
        // empty while a batch taken from it is still unwritten.
        writing_ = true;
        while (!queue_.empty()) {
            Batch next = std::move(queue_.front());
            queue_.pop_front();
            // fileValues_ follows the saves even when their commit fails, because CreateLater
            // fills a new store from it.
            if (next.clearAll) fileValues_.clear();
            for (const auto& [key, value] : next.changes) {
                if (value)
                    fileValues_[key] = *value;
                else
                    fileValues_.erase(key);
            }
            batch.Merge(std::move(next));
        }
    }
    const bool ok = Commit(batch);
    const uint64_t saves = batch.saves;
    // The whole batch is kept, rows and count included, so a good commit after failures confirms
    // the earlier saves along with its own.
    if (!ok) failed_ = std::move(batch);
    {
        std::lock_guard lock(mutex_);
        writing_ = false;
        allWritten_ = ok;
        if (ok) confirmed_ += saves;
    }
    idle_.notify_all();
}

// The writer does not call Log itself; it leaves the line here for Save, Flush or Close to
// deliver.
void PrefsStore::Note(bool error, std::string text) {
    std::lock_guard lock(mutex_);
    notes_.emplace_back(error, std::move(text));
}

void PrefsStore::DeliverNotes() {
    std::vector<std::pair<bool, std::string>> notes;
    {
        std::lock_guard lock(mutex_);
        if (notes_.empty()) return;
        // Swapped out so that the logging below runs without the mutex and does not hold up the
        // writer.
        notes.swap(notes_);
    }
    for (const auto& [error, text] : notes) error ? Log::Error(text) : Log::Info(text);
}

// Waits for the attempt, not for success: a failed commit ends the wait too, and Flush then
// reports it through allWritten_.
void PrefsStore::WaitWritten() const {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !writing_; });
}

// The answer is about the last commit, and true when nothing was saved since StartWriter.
bool PrefsStore::Flush() {
    WaitWritten();
    DeliverNotes();
    std::lock_guard lock(mutex_);
    return allWritten_;
}

// The connection's own message is the more exact one, but it says "not an error" when SQLite
// itself reported none, as with the SQLITE_CORRUPT that Read returns after a failed quick_check.
// The general text for the code is used then.
std::string PrefsStore::Describe(int rc) const {
    std::string text = conn_->db ? sqlite3_errmsg(conn_->db) : sqlite3_errstr(rc);
    if (text == "not an error") text = sqlite3_errstr(rc);
    return text;
}

int PrefsStore::Connect(int busyMs) {
    if (conn_->db) sqlite3_close(conn_->db);
    conn_->db = nullptr;
    // The handle stays in conn_ even when this fails, so that Describe can read its message; the
    // next Connect or Close closes it.
    int rc = sqlite3_open_v2(path_.c_str(), &conn_->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return rc;
    sqlite3_busy_timeout(conn_->db, busyMs);
    // Durable commits: a save that returned is on the disk.
    return sqlite3_exec(conn_->db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;", nullptr, nullptr,
                        nullptr);
}

// Reads every value into memory; only a failed integrity check counts as damage.
int PrefsStore::Read() {
    // Emptied first, so a second attempt does not keep values from one that broke off halfway.
    values_.clear();
    unreadable_.clear();
    storedKind_.clear();
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(conn_->db, "PRAGMA quick_check", -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(st);
    bool sound = false;
    if (rc == SQLITE_ROW) {
        const unsigned char* verdict = sqlite3_column_text(st, 0);
        sound = verdict && std::string(reinterpret_cast<const char*>(verdict)) == "ok";
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW) return rc;
    if (!sound) return SQLITE_CORRUPT;

    // A sound database without the prefs table is new, not broken. It is told apart here because
    // the SELECT further down would fail on it.
    rc = sqlite3_prepare_v2(conn_->db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'prefs'",
                            -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc == SQLITE_DONE) return SQLITE_OK;  // a new database
    if (rc != SQLITE_ROW) return rc;

    rc = sqlite3_prepare_v2(conn_->db, "SELECT key, value FROM prefs", -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char* k = sqlite3_column_text(st, 0);
        if (!k) continue;
        std::string key(reinterpret_cast<const char*>(k));
        switch (sqlite3_column_type(st, 1)) {
            case SQLITE_INTEGER: {
                const int64_t n = sqlite3_column_int64(st, 1);
                values_[key] = n;
                // Kept for GetInt to name, yet no read returns it.
                if (n < INT_MIN || n > INT_MAX) unreadable_.insert(key);
                break;
            }
            case SQLITE_TEXT:
                values_[key] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
                break;
            default:
                // Reals and blobs end here. They stay out of values_, so HasKey denies them and
                // reads give the default, while the key noted here makes KeepCopy act before a
                // save replaces the value.
                unreadable_.insert(key);
                Log::Error("Preferences: ignoring key " + key + " with a value of an unknown type");
        }
    }
    sqlite3_finalize(st);
    // The variant's index stands for the type each key has in the file; KeepCopy compares it with
    // the type about to be written.
    for (const auto& [key, value] : values_) storedKind_[key] = value.index();
    // The loop also stops on an error, which must not pass for the end of the table.
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Creates what a save needs; writes nothing when it is all there.
int PrefsStore::Prepare() {
    // A missing table makes the first prepare fail, which is one of the expected answers here and
    // leads to the schema.
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(conn_->db, "SELECT 1 FROM store_identity WHERE id = 1", -1, &st, nullptr);
    bool ready = rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    if (ready) {
        // Preparing the statement is enough to learn whether the table exists; LIMIT 0 asks for no
        // row.
        rc = sqlite3_prepare_v2(conn_->db, "SELECT 1 FROM prefs LIMIT 0", -1, &st, nullptr);
        sqlite3_finalize(st);
        if (rc == SQLITE_OK) return SQLITE_OK;
    }
    return sqlite3_exec(conn_->db, kSchema, nullptr, nullptr, nullptr);
}

// Connects anew each time, so a retry gets a fresh handle with its own busy wait.
int PrefsStore::Attempt(int busyMs) {
    int rc = Connect(busyMs);
    if (rc == SQLITE_OK) rc = Read();
    return rc;
}

// Kept in one piece: each way the opening can fail has its own outcome, in the order they can
// happen, and reads best top to bottom.
bool PrefsStore::Open(const std::string& dir, const std::string& fileName) {
    // An earlier store ends first: its queued saves must go to the old path_ before the fields
    // below change.
    Close();
    {
        std::lock_guard lock(mutex_);
        queue_.clear();
    }
    values_.clear();
    unreadable_.clear();
    changed_.clear();
    clearAll_ = false;
    createLater_ = false;
    notSaving_.clear();
    dir_ = dir;
    fileName_ = fileName;
    std::error_code ec;
    fs::create_directories(dir, ec);
    path_ = (fs::path(dir) / fileName).string();
    // Taken before the first connection, which may create the file. An empty file counts as new.
    const bool existed = SizeOf(path_) > 0;
    // Must come before Attempt, since SQLite replays a journal beside the database as soon as it
    // reads it.
    CheckJournals();

    // A first look that does not wait, so the wait for a locked store is logged as it begins.
    int rc = Attempt(0);
    if (IsBusy(rc)) {
        char wait[32];
        std::snprintf(wait, sizeof wait, "%.1f s", busyWaitMs_ / 1000.0);
        Log::Error("Preferences database " + path_ + " is locked by another program; waiting up to " + wait +
                   " for it");
        rc = Attempt(busyWaitMs_);
        if (IsBusy(rc)) {
            StopSaving("stayed locked by another program");
            return false;
        }
        if (rc == SQLITE_OK) Log::Info("Preferences database " + path_ + " is free again");
    }
    // rc is from the latest attempt, so damage found after the wait for a lock is handled as well.
    // Once the damaged file is moved, the next Attempt starts an empty one under the old name.
    if (IsDamage(rc)) {
        if (!MoveAside(Describe(rc))) return false;
        rc = Attempt(kFirstWaitMs);
    }
    if (rc != SQLITE_OK) {
        if (IsDamage(rc) || IsBusy(rc)) {
            // Describe is evaluated before StopSaving closes the connection that holds the
            // message.
            StopSaving("cannot be used (" + Describe(rc) + ")");
        } else if ((rc & 0xff) == SQLITE_FULL && !existed) {
            createLater_ = true;
            values_.clear();
            unreadable_.clear();
            Close();
            if (SizeOf(path_) == 0) fs::remove(path_, ec);
            Log::Error("Preferences: cannot create " + path_ +
                       ", the disk is full; progress is kept until a save finds room");
            // The writer runs although Open answers false: saves are accepted, and each commit
            // tries CreateLater until the file can be made.
            StartWriter();
        } else {
            StopSaving("cannot be read (" + Describe(rc) + "; " + PermissionsOf(path_) + ")");
        }
        return false;
    }
    // SQLite falls back to reading when it may not write the file, and the open still succeeds, so
    // this has to be asked.
    if (sqlite3_db_readonly(conn_->db, "main") == 1) {
        // Its values are shown; only saving is off.
        auto kept = values_;
        // StopSaving clears both maps, so copies are put back after it. Reads then work, while
        // Save returns false because notSaving_ is set.
        auto keptUnreadable = unreadable_;
        StopSaving("may only be read by this user (" + PermissionsOf(path_) + ")");
        values_ = std::move(kept);
        unreadable_ = std::move(keptUnreadable);
        return false;
    }
    // The first look left the wait at 0 and a second one left it at busyWaitMs_; saves get the
    // short wait in either case.
    sqlite3_busy_timeout(conn_->db, kFirstWaitMs);
    rc = Prepare();
    if (rc != SQLITE_OK) {
        // Prepare is the first to write tables into a new file, so a full disk may show only now.
        if (!existed && (rc & 0xff) == SQLITE_FULL) {
            Close();
            if (SizeOf(path_) == 0) fs::remove(path_, ec);
            createLater_ = true;
            Log::Error("Preferences: cannot create " + path_ +
                       ", the disk is full; progress is kept until a save finds room");
            StartWriter();
            return false;
        }
        // The values are read; the next save finishes what is missing.
        Log::Error("Preferences: cannot prepare " + path_ + " for saving yet (" + Describe(rc) + ")");
    }
    // The writer gets its own set: Save erases keys from unreadable_ at once, but the file still
    // holds the old value until a commit succeeds.
    fileUnreadable_ = unreadable_;
    StartWriter();
    return true;
}

// A new store that a full disk kept from being made: made now, if there is room. The writer's.
bool PrefsStore::CreateLater(Batch& batch) {
    // Open found no content here, so a file with some came from elsewhere and is not written over.
    // stopped_ makes later saves return false.
    if (SizeOf(path_) > 0) {
        stopped_ = true;
        Note(true, "Preferences database " + path_ +
                       " appeared while this game was running; it is left as it is and this game runs without saving");
        return false;
    }
    int rc = Connect(kFirstWaitMs);
    if (rc == SQLITE_OK) rc = Prepare();
    if (rc != SQLITE_OK) {
        Note(true, "Preferences: save failed (cannot create " + path_ + ": " + Describe(rc) +
                       "); the changes stay pending for the next save");
        if (conn_->db) sqlite3_close(conn_->db);
        conn_->db = nullptr;
        std::error_code ec;
        if (SizeOf(path_) == 0) fs::remove(path_, ec);
        fs::remove(path_ + "-journal", ec);
        return false;
    }
    createLater_ = false;
    // A new file needs all values, not just this batch's changes. fileValues_ already includes the
    // batch, so this adds values and contradicts none of its changes.
    for (const auto& [key, value] : fileValues_) batch.changes[key] = value;
    return true;
}

// Ends saving until the next Open: with notSaving_ set, Save returns false before it queues
// anything.
void PrefsStore::StopSaving(const std::string& why) {
    Close();
    values_.clear();
    unreadable_.clear();
    notSaving_ = why;
    Log::Error("Preferences database " + path_ + " " + why +
               "; it is left as it is and this game runs without saving");
}

bool PrefsStore::MoveAside(const std::string& why) {
    Close();
    std::string aside = FreeName(path_ + ".damaged");
    std::error_code ec;
    fs::rename(path_, aside, ec);
    if (ec) {
        StopSaving("is damaged (" + why + ") and cannot be moved aside (" + ec.message() + ")");
        return false;
    }
    // Left behind, these would lie beside the fresh database and be taken for its own. Under the
    // new name they stay with the damaged file they belong to.
    for (const char* companion : {"-journal", "-wal", "-shm"}) {
        std::error_code ignored;
        if (fs::exists(path_ + companion, ignored)) fs::rename(path_ + companion, aside + companion, ignored);
    }
    Log::Error("Preferences database " + path_ + " is damaged (" + why + "); moved it to " + aside +
               " and starting fresh");
    return true;
}

namespace {

// Whether SQLite would play this journal back: only one whose header starts with the magic
// number of its kind. A zeroed header (a committed save, or one that changed nothing yet) has
// nothing to roll back and is overwritten by the next save.
bool HasHotHeader(const std::string& journal, bool wal) {
    static const unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    unsigned char head[8] = {};
    std::FILE* f = std::fopen(journal.c_str(), "rb");
    if (!f) return false;
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    // The mask drops the lowest bit, so a fourth byte of 0x82 or 0x83 passes.
    if (wal) return n >= 4 && head[0] == 0x37 && head[1] == 0x7f && head[2] == 0x06 && (head[3] & 0xfe) == 0x82;
    return n == sizeof head && std::memcmp(head, kJournalMagic, sizeof head) == 0;
}

}  // namespace

// A journal beside the database is replayed into it when it is opened. One that another
// database left (copied in with an old backup, say) would overwrite our pages with its own, so
// it is first replayed into a copy and kept only when that copy is still this database. The
// copies hold the whole store, its account token too: they stay in a folder of this user's own
// inside the data folder, and one left by a game killed during the check goes at the next start.
void PrefsStore::CheckJournals() {
    // Gives each check in this process its own folder name; the process id keeps two running games
    // apart.
    static std::atomic<int> counter{0};
    std::error_code ec;
    const std::string scratchPrefix = fileName_ + "-journal-check-";
    // Collected first, because deleting entries during the walk leaves it open which ones the
    // iterator still visits.
    std::vector<fs::path> leftovers;
    for (const auto& entry : fs::directory_iterator(dir_, ec))
        if (entry.path().filename().string().rfind(scratchPrefix, 0) == 0) leftovers.push_back(entry.path());
    for (const fs::path& p : leftovers) fs::remove_all(p, ec);
    // Without content there is no identity to compare a journal with.
    if (SizeOf(path_) == 0) return;
    for (const char* suffix : {"-journal", "-wal"}) {
        const std::string journal = path_ + suffix;
        if (SizeOf(journal) == 0 || !HasHotHeader(journal, suffix[1] == 'w')) continue;
        fs::path scratch = fs::path(dir_) / (scratchPrefix + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // mkdir gives the folder its mode from the start and fails when the name is already taken.
        if (::mkdir(scratch.c_str(), 0700) != 0) {
            Log::Error("Preferences: cannot check " + journal + " (no folder for the check: " +
                       std::strerror(errno) + "); SQLite replays it as it is");
            continue;
        }
        // One copy is opened without the journal and one with it; the tokens read from the two are
        // compared below.
        fs::create_directory(scratch / "alone", ec);
        fs::create_directory(scratch / "joined", ec);
        // SQLite replays a journal only into the database of the same name.
        fs::copy_file(path_, scratch / "alone" / fileName_, ec);
        std::error_code ec2;
        fs::copy_file(path_, scratch / "joined" / fileName_, ec2);
        if (!ec2) fs::copy_file(journal, scratch / "joined" / (fileName_ + suffix), ec2);
        std::optional<std::string> alone, joined;
        if (!ec && !ec2) {
            alone = IdentityOf((scratch / "alone" / fileName_).string());
            joined = IdentityOf((scratch / "joined" / fileName_).string());
        }
        fs::remove_all(scratch, ec2);
        // Without the plain copy there is nothing to compare, and the journal stays in place for
        // SQLite.
        if (ec) continue;
        // When alone holds nothing, the database is not sound without its journal, as after a save
        // cut off halfway, so the journal must stay. When alone holds token A and joined holds B
        // or nothing, the journal is foreign. Two stores without a token compare as equal.
        if (alone && joined != alone) {
            std::string aside = FreeName(journal + ".foreign");
            fs::rename(journal, aside, ec);
            if (!ec) {
                Log::Error("Preferences: " + journal + " belongs to another database; moved it to " + aside +
                           " and kept " + path_ + " as it was");
                continue;
            }
            Log::Error("Preferences: " + journal + " belongs to another database but cannot be moved (" +
                       ec.message() + ")");
        } else {
            Log::Info("Preferences: finishing an interrupted save from " + journal);
        }
    }
}

// True also for a number outside the int range, which Read keeps in values_ although GetInt
// answers with the default.
bool PrefsStore::HasKey(const std::string& key) const {
    return values_.count(key) != 0;
}

int PrefsStore::GetInt(const std::string& key, int defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (auto* i = std::get_if<int64_t>(&it->second)) {
        // SQLite integers have 64 bits: 3000000000 is logged and gives the default, where a plain
        // cast would yield -1294967296.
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

// Changes memory only. Save reads the value when it runs, so of several sets before one Save the
// last is written.
void PrefsStore::SetInt(const std::string& key, int value) {
    values_[key] = int64_t(value);
    changed_.insert(key);
}
void PrefsStore::SetString(const std::string& key, const std::string& value) {
    values_[key] = value;
    changed_.insert(key);
}
// The key is noted although it has no value any more; Save turns that absence into a delete.
void PrefsStore::DeleteKey(const std::string& key) {
    values_.erase(key);
    changed_.insert(key);
}
// Keys noted so far are covered by the clear. Keys set afterwards are noted again, and Commit
// writes them after its DELETE.
void PrefsStore::DeleteAll() {
    values_.clear();
    changed_.clear();
    clearAll_ = true;
}

// Copies the database aside before a save clears it or overwrites values it could not read.
bool PrefsStore::KeepCopy(const Batch& batch) {
    // A value replaced by one of another type was one its reader could not read either.
    bool needed = std::any_of(batch.changes.begin(), batch.changes.end(), [&](const auto& change) {
        const auto& [k, now] = change;
        if (fileUnreadable_.count(k)) return true;
        auto was = storedKind_.find(k);
        // A key stored as a number and now set to text asks for a copy. Deleting a readable key
        // does not, because now is empty.
        return was != storedKind_.end() && now && was->second != now->index();
    });
    // A clear needs a copy only when there is a row to lose.
    if (!needed && batch.clearAll) {
        sqlite3_stmt* st = nullptr;
        needed =
            sqlite3_prepare_v2(conn_->db, "SELECT 1 FROM prefs LIMIT 1", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
    }
    if (!needed) return true;
    std::string copy = FreeName(path_ + ".before-reset");
    sqlite3_stmt* st = nullptr;
    // VACUUM INTO writes a consistent copy to a new file but cannot run inside a transaction, so
    // Commit calls this before BEGIN.
    bool ok = sqlite3_prepare_v2(conn_->db, "VACUUM INTO ?", -1, &st, nullptr) == SQLITE_OK &&
              sqlite3_bind_text(st, 1, copy.c_str(), int(copy.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
              sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    // A partial copy is removed, and the false makes Commit stop before it replaces anything.
    if (!ok) {
        std::error_code ec;
        fs::remove(copy, ec);
        return false;
    }
    Note(false, "Preferences: kept a copy of the values about to be replaced in " + copy);
    return true;
}

// The game's side: hands the changes over and goes on.
bool PrefsStore::Save(Rows rows) {
    // Notes from earlier commits are logged first. With the writer thread, a true answer below
    // means queued, not written; a failure shows in a later note or in Flush.
    DeliverNotes();
    if (!notSaving_.empty() || stopped_) return false;
    if (!live_) {
        Log::Error("Preferences: no database, the save is lost");
        return false;
    }
    Batch batch;
    batch.clearAll = clearAll_;
    batch.saves = 1;
    // The values are copied into the batch, so the game may go on changing values_ while the
    // writer works.
    for (const std::string& key : changed_) {
        auto it = values_.find(key);
        if (it == values_.end())
            batch.changes.emplace(key, std::nullopt);
        else
            batch.changes.emplace(key, it->second);
        unreadable_.erase(key);
    }
    if (clearAll_) unreadable_.clear();
    batch.rows = std::move(rows);
    changed_.clear();
    clearAll_ = false;
    ++handed_;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(batch));
    }
#ifdef __EMSCRIPTEN__
    // No threads: the commit (to the page's memory) is quick, the copy to lasting storage after it
    // asynchronous.
    WriteQueued();
    DeliverNotes();
#else
    wake_.notify_all();
#endif
    return true;
}

// Runs inside Commit's transaction. Table and column names become part of the SQL text and must be
// valid there, while the values are bound and may hold any text: columns a and b give "(a, b)
// VALUES(?, ?)".
bool PrefsStore::WriteRow(const Row& row) {
    if (!Exec(conn_->db, row.schema.c_str())) return false;
    std::string names, marks;
    for (const auto& column : row.columns) {
        names += (names.empty() ? "" : ", ") + column.first;
        marks += marks.empty() ? "?" : ", ?";
    }
    std::string sql = "INSERT OR REPLACE INTO " + row.table + "(" + names + ") VALUES(" + marks + ")";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(conn_->db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return false;
    for (size_t i = 0; i < row.columns.size(); ++i) {
        const std::string& text = row.columns[i].second;
        sqlite3_bind_text(st, int(i + 1), text.c_str(), int(text.size()), SQLITE_TRANSIENT);
    }
    bool ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    // Called before COMMIT. If the commit then fails, the batch is kept and this runs again at the
    // retry.
    if (ok && row.written) row.written();
    return ok;
}

// The writer's side: one durable transaction.
bool PrefsStore::Commit(Batch& batch) {
    // With no connection, the only way on is the postponed creation. CreateLater leaves its own
    // note when it fails, so the one below is for a store with no database at all.
    if (!conn_->db && !(createLater_ && CreateLater(batch))) {
        if (!createLater_ && !stopped_) Note(true, "Preferences: no database, the save is lost");
        return false;
    }
    auto fail = [&](const char* what) {
        // The message is read before the ROLLBACK, which would replace it.
        Note(true, std::string("Preferences: save failed (") + what + "): " + sqlite3_errmsg(conn_->db) +
                       "; the changes stay pending for the next save");
        // Autocommit is off only inside a transaction. A failure before BEGIN, or one that SQLite
        // rolled back itself, leaves nothing to undo.
        if (!sqlite3_get_autocommit(conn_->db)) Exec(conn_->db, "ROLLBACK");
        return false;
    };
    if (Prepare() != SQLITE_OK) return fail("prepare");
    if (!KeepCopy(batch)) return fail("copy of the old values");
    // IMMEDIATE takes the write lock at the start, so another program's lock shows here, before
    // any change is made.
    if (!Exec(conn_->db, "BEGIN IMMEDIATE")) return fail("begin");
    if (batch.clearAll && !Exec(conn_->db, "DELETE FROM prefs")) return fail("clear");
    if (!Exec(conn_->db, "UPDATE store_identity SET saves = saves + 1")) return fail("write");
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* del = nullptr;
    if (sqlite3_prepare_v2(conn_->db, "INSERT OR REPLACE INTO prefs(key, value) VALUES(?, ?)", -1, &put,
                           nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(conn_->db, "DELETE FROM prefs WHERE key = ?", -1, &del, nullptr) != SQLITE_OK) {
        sqlite3_finalize(put);
        return fail("prepare");
    }
    bool ok = true;
    for (const auto& [key, value] : batch.changes) {
        // A change without a value is a delete. Both statements take the key as parameter 1.
        sqlite3_stmt* st = value ? put : del;
        sqlite3_bind_text(st, 1, key.c_str(), int(key.size()), SQLITE_TRANSIENT);
        if (value) {
            if (auto* i = std::get_if<int64_t>(&*value)) {
                sqlite3_bind_int64(st, 2, *i);
            } else {
                const auto& text = std::get<std::string>(*value);
                sqlite3_bind_text(st, 2, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
        ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
        if (!ok) break;
    }
    sqlite3_finalize(put);
    sqlite3_finalize(del);
    if (!ok) return fail("write");
    // Written in the same transaction, so these rows reach the disk together with the preferences
    // or not at all.
    for (const Row& r : batch.rows)
        if (!WriteRow(r)) return fail("write alongside");
    if (!Exec(conn_->db, "COMMIT")) return fail("commit");
    // This record follows the file only after COMMIT: a batch rolled back leaves the old values in
    // place, and its retry must still see that they need a copy. The clear comes before the
    // changes, as in the transaction.
    if (batch.clearAll) {
        fileUnreadable_.clear();
        storedKind_.clear();
    }
    for (const auto& [key, value] : batch.changes) {
        fileUnreadable_.erase(key);
        if (value)
            storedKind_[key] = value->index();
        else
            storedKind_.erase(key);
    }
    // Runs on the writer's side after each successful commit, before WriteQueued marks the saves
    // as confirmed.
    if (commitHook_) commitHook_();
    return true;
}

}  // namespace platform
