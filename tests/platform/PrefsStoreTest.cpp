#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "TestGame.hpp"
#include "TestSupport.hpp"
#include "platform/core/Log.hpp"
#include "platform/store/FolderLock.hpp"
#include "platform/store/PrefsStore.hpp"
#include "state/TheGameManager.hpp"

namespace {

// The store's file in these tests; the paths below name it too.
constexpr const char* kFile = "prefs.db";

using gulpo::test::CountStartingWith;
using gulpo::test::Logged;
using gulpo::test::ReadFile;
using gulpo::test::TempDir;
using gulpo::test::WriteFile;
using platform::PrefsStore;

class PrefsStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Log::SetEcho(false);
        platform::Log::Clear();
    }
    TempDir dir;
};

// A second connection, as another program holding the database would have it.
class OtherProgram {
  public:
    explicit OtherProgram(const std::filesystem::path& file) { sqlite3_open(file.c_str(), &db_); }
    ~OtherProgram() { sqlite3_close(db_); }
    int Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

  private:
    sqlite3* db_ = nullptr;
};

// A small file system of its own, so a test can fill it; unmounted however the test ends.
class SmallDisk {
  public:
    SmallDisk() {
        std::filesystem::create_directories(dir_.path() / "disk");
        if (::mount("tmpfs", mountPoint().c_str(), "tmpfs", 0, "size=256k") == 0)
            mounted_ = true;
        else
            why_ = std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(mountPoint().c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    std::filesystem::path mountPoint() const { return dir_.path() / "disk"; }
    // Writes a filler file until no byte is left.
    void Fill() {
        std::FILE* f = std::fopen((mountPoint() / "filler").c_str(), "wb");
        std::vector<char> block(4096, 'x');
        while (f && std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
        }
        for (int i = 0; f && i < 4096 && std::fwrite(block.data(), 1, 1, f) == 1 && std::fflush(f) == 0; ++i) {
        }
        if (f) std::fclose(f);
    }
    void Free() { std::filesystem::remove(mountPoint() / "filler"); }

  private:
    TempDir dir_;
    bool mounted_ = false;
    std::string why_;
};

TEST_F(PrefsStoreTest, SavedValuesSurviveReopenAndUnsavedOnesDoNot) {
    {
        PrefsStore s;
        ASSERT_TRUE(s.Open(dir.str(), kFile));
        s.SetInt("Money", 250);
        s.SetString("SkinData", "-1N 0S");
        ASSERT_TRUE(s.Save());
        s.SetInt("Money", 999);  // never saved
    }
    PrefsStore s;
    ASSERT_TRUE(s.Open(dir.str(), kFile));
    EXPECT_EQ(s.GetInt("Money"), 250);
    EXPECT_EQ(s.GetString("SkinData"), "-1N 0S");
    EXPECT_FALSE(s.HasKey("Nope"));
    EXPECT_EQ(s.GetInt("Nope", 7), 7);

    s.DeleteAll();
    s.SetInt("HasPlayedBeforeNewUpdate", 1);
    ASSERT_TRUE(s.Save() && s.Flush());
    PrefsStore again;
    again.Open(dir.str(), kFile);
    EXPECT_FALSE(again.HasKey("Money"));
    EXPECT_EQ(again.GetInt("HasPlayedBeforeNewUpdate"), 1);
}

// The browser build copies the database to the browser's storage on this hook: it must come
// after every save that reached the file, and never for one that did not.
TEST_F(PrefsStoreTest, OnSavedFollowsEverySuccessfulSaveOnly) {
    PrefsStore s;
    ASSERT_TRUE(s.Open(dir.str(), kFile));
    int saved = 0;
    s.SetCommitHook([&] {
        ++saved;
        // By now the value is in the file: a second connection reads it.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(s.path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = 'HighScore'", -1, &st, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(st, 0), 40 + saved);
        sqlite3_finalize(st);
        sqlite3_close(db);
    });
    s.SetInt("HighScore", 41);
    ASSERT_TRUE(s.Save() && s.Flush());
    s.SetInt("HighScore", 42);
    ASSERT_TRUE(s.Save() && s.Flush());
    EXPECT_EQ(saved, 2);
    // No database: the save fails and the hook stays quiet.
    s.Close();
    s.SetInt("HighScore", 43);
    EXPECT_FALSE(s.Save());
    EXPECT_EQ(saved, 2);
    platform::Log::Clear();
}

TEST_F(PrefsStoreTest, WrongTypesReadAsAbsentWithAnErrorLine) {
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir.path() / "prefs.db").c_str(), &db), SQLITE_OK);
        sqlite3_exec(
            db,
            "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL);"
            "INSERT INTO prefs VALUES('HighScore', 'lots'), ('Money', 99999999999), ('SkinData', 12),"
            "('Blob', x'00ff');",
            nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    PrefsStore s;
    ASSERT_TRUE(s.Open(dir.str(), kFile));
    EXPECT_EQ(s.GetInt("HighScore", -1), -1);
    EXPECT_EQ(s.GetInt("Money", -1), -1) << "a value outside 32 bits is not cut down";
    EXPECT_EQ(s.GetString("SkinData", "def"), "def");
    EXPECT_FALSE(s.HasKey("Blob"));
    EXPECT_GE(platform::Log::Errors().size(), 4u);
}

// Progress the game cannot read, whatever form it is stored in, is copied aside before a save
// writes the game's own value over it; progress it reads is written back without a copy.
TEST_F(PrefsStoreTest, AValueTheGameCannotReadIsCopiedBeforeTheNextSaveReplacesIt) {
    using gulpo::TheGameManager;
    struct Case {
        const char* key;
        const char* stored;  // as SQL writes it, and as quote() reads it back
        std::string (*shown)();
        const char* expected;
        bool copied;
    } cases[] = {
        {"HighScore", "'lots'", [] { return std::to_string(TheGameManager::Instance->HighScore); }, "0", true},
        {"HighScore", "1099511627776", [] { return std::to_string(TheGameManager::Instance->HighScore); }, "0", true},
        {"HighScore", "-2147483649", [] { return std::to_string(TheGameManager::Instance->HighScore); }, "0", true},
        {"HighScore", "2.5", [] { return std::to_string(TheGameManager::Instance->HighScore); }, "0", true},
        {"HighScore", "2147483647", [] { return std::to_string(TheGameManager::Instance->HighScore); }, "2147483647",
         false},
        {"Money", "'puno'", [] { return std::to_string(TheGameManager::Instance->Money()); }, "0", true},
        {"GulpoExtraLives", "'tri'", [] { return std::to_string(TheGameManager::Instance->GulpoExtraLives); }, "0",
         true},
        {"SkinData", "12", [] { return TheGameManager::Instance->SkinData; }, "", true},
        {"SkinData", "X'00FF'", [] { return TheGameManager::Instance->SkinData; }, "", true},
        {"SkinData", "'-1N 0S'", [] { return TheGameManager::Instance->SkinData; }, "-1N 0S", false},
        {"LastRewardRecivedTime", "5", [] { return TheGameManager::Instance->LastRewardRecivedTime; }, "", true},
        {"MusicVolume", "'glasno'", [] { return std::to_string(TheGameManager::Instance->Settings.MusicVolume); },
         "100", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored);
        TempDir data;
        gulpo::test::StoreBeforeStart(data.str(), {{"HasPlayedBeforeNewUpdate", 1}, {"Money", 500}});
        const std::string db = (data.path() / kFile).string();
        {
            OtherProgram earlier(db);
            ASSERT_EQ(earlier.Exec(("INSERT OR REPLACE INTO prefs VALUES('" + std::string(c.key) + "', " + c.stored +
                                    ")")
                                       .c_str()),
                      SQLITE_OK);
        }
        {
            gulpo::test::TestGame game(data.str());
            game.ExpectErrors();
            game.Frames(1);
            EXPECT_EQ(c.shown(), c.expected);
            // A save of any kind writes every value of the game.
            TheGameManager::Instance->Save();
            game.Frames(1);
        }
        ASSERT_EQ(CountStartingWith(data.path(), "prefs.db.before-reset-"), c.copied ? 1 : 0);
        if (!c.copied) continue;
        for (const auto& e : std::filesystem::directory_iterator(data.path())) {
            if (e.path().filename().string().rfind("prefs.db.before-reset-", 0) != 0) continue;
            sqlite3* copy = nullptr;
            ASSERT_EQ(sqlite3_open_v2(e.path().c_str(), &copy, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
            sqlite3_stmt* st = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(copy, "SELECT quote(value) FROM prefs WHERE key = ?", -1, &st, nullptr),
                      SQLITE_OK);
            sqlite3_bind_text(st, 1, c.key, -1, SQLITE_STATIC);
            ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
            EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), std::string(c.stored))
                << "the copy holds the value as it was";
            sqlite3_finalize(st);
            sqlite3_close(copy);
        }
    }
}

// Locked, unreadable or read-only stores are not damaged: they are left exactly as they are.
TEST_F(PrefsStoreTest, AStoreLockedLongerThanTheWaitIsLeftAloneAndNothingIsSaved) {
    {
        PrefsStore s;
        ASSERT_TRUE(s.Open(dir.str(), kFile));
        s.SetInt("Money", 4321);
        ASSERT_TRUE(s.Save());
    }
    const std::filesystem::path file = dir.path() / "prefs.db";
    OtherProgram other(file);
    ASSERT_EQ(other.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    const std::string before = ReadFile(file);
    PrefsStore s;
    s.SetBusyWait(300);
    EXPECT_FALSE(s.Open(dir.str(), kFile));
    EXPECT_TRUE(Logged("is locked by another program; waiting up to 0.3 s"));
    EXPECT_TRUE(Logged("stayed locked by another program"));
    EXPECT_FALSE(s.notSavingReason().empty());
    s.SetInt("Money", 100);
    EXPECT_FALSE(s.Save());
    other.Exec("COMMIT");
    EXPECT_FALSE(s.Save()) << "a store once found locked is not written over later";
    EXPECT_EQ(ReadFile(file), before);
    EXPECT_EQ(CountStartingWith(dir.path(), "prefs.db.damaged-"), 0);
    PrefsStore again;
    ASSERT_TRUE(again.Open(dir.str(), kFile));
    EXPECT_EQ(again.GetInt("Money"), 4321);
}

TEST_F(PrefsStoreTest, AStoreFreedWhileWaitedForIsReadAndABusySaveStaysPending) {
    {
        PrefsStore s;
        ASSERT_TRUE(s.Open(dir.str(), kFile));
        s.SetInt("Money", 4321);
        ASSERT_TRUE(s.Save());
    }
    OtherProgram other(dir.path() / "prefs.db");
    ASSERT_EQ(other.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.Exec("COMMIT");
    });
    PrefsStore s;
    s.SetBusyWait(20000);
    bool opened = s.Open(dir.str(), kFile);
    release.join();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(Logged("waiting up to 20.0 s"));
    EXPECT_EQ(s.GetInt("Money"), 4321);

    // A program that holds the write lock through a save: the save fails, its change stays.
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
    s.SetInt("Money", 50);
    s.Save();
    EXPECT_FALSE(s.Flush());
    EXPECT_TRUE(Logged("the changes stay pending"));
    other.Exec("COMMIT");
    s.SetInt("GulpoExtraLives", 2);
    ASSERT_TRUE(s.Save() && s.Flush());
    PrefsStore again;
    ASSERT_TRUE(again.Open(dir.str(), kFile));
    EXPECT_EQ(again.GetInt("Money"), 50);
    EXPECT_EQ(again.GetInt("GulpoExtraLives"), 2);
}

// An outbox's rows commit with the save's values, in the order given, or not at all.
TEST_F(PrefsStoreTest, RowsCommitWithTheSaveOrNotAtAll) {
    const std::string schema = "CREATE TABLE IF NOT EXISTS outbox(id TEXT PRIMARY KEY, body TEXT NOT NULL);";
    std::atomic<int> written{0};
    auto row = [&](std::string table, std::string id) {
        return PrefsStore::Row{
            schema, std::move(table), {{"id", std::move(id)}, {"body", "{}"}}, [&] { ++written; }};
    };
    PrefsStore s;
    ASSERT_TRUE(s.Open(dir.str(), kFile));
    s.SetInt("Money", 7);
    ASSERT_TRUE(s.Save({row("outbox", "b"), row("outbox", "a")}) && s.Flush());
    EXPECT_EQ(written, 2);

    // A row the file cannot take fails the whole save: its value is not written either.
    s.SetInt("Money", 8);
    s.Save({row("no_such_table", "c")});
    EXPECT_FALSE(s.Flush());
    EXPECT_TRUE(Logged("save failed (write alongside)"));
    EXPECT_EQ(written, 2);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() / kFile).c_str(), &db), SQLITE_OK);
    auto column = [&](const char* sql) {
        std::string out;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            out += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return out;
    };
    EXPECT_EQ(column("SELECT id FROM outbox ORDER BY rowid"), "ba");
    EXPECT_EQ(column("SELECT value FROM prefs WHERE key = 'Money'"), "7");
    sqlite3_close(db);
}

// Runs fn as an unprivileged user (nobody) when the test runs as root, which reads everything.
// fn's result is the child's exit code: 0 for a pass.
int AsUnprivilegedUser(const std::function<int()>& fn) {
    pid_t pid = fork();
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(100);
        _exit(fn());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

TEST_F(PrefsStoreTest, AStoreThisUserMayNotReadIsNamedAndLeftWhereItIs) {
    {
        PrefsStore s;
        ASSERT_TRUE(s.Open(dir.str(), kFile));
        s.SetInt("Money", 4321);
        ASSERT_TRUE(s.Save());
    }
    const std::filesystem::path file = dir.path() / "prefs.db";
    const std::string before = ReadFile(file);
    struct Case {
        std::filesystem::perms perms;
        const char* message;
        bool valuesShown;
    } cases[] = {
        {std::filesystem::perms::none, "cannot be read", false},
        {std::filesystem::perms::owner_read | std::filesystem::perms::group_read | std::filesystem::perms::others_read,
         "may only be read by this user", true},
    };
    // The unprivileged user may enter the folder and write in it, like the player's own folder.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    for (const Case& c : cases) {
        std::filesystem::permissions(file, c.perms);
        int result = AsUnprivilegedUser([&] {
            platform::Log::Clear();
            PrefsStore s;
            if (s.Open(dir.str(), kFile)) return 1;
            if (!Logged(file.string()) || !Logged(c.message) || !Logged("permissions ")) return 2;
            if ((s.GetInt("Money") == 4321) != c.valuesShown) return 3;
            s.SetInt("Money", 100);
            if (s.Save()) return 4;
            return 0;
        });
        if (result == 100) GTEST_SKIP() << "cannot become an unprivileged user to test permissions";
        EXPECT_EQ(result, 0) << c.message;
        EXPECT_EQ(ReadFile(file), before) << c.message;
        EXPECT_EQ(CountStartingWith(dir.path(), "prefs.db.damaged-"), 0) << c.message;
    }
}

// gulpo.lock left by another user. As root every open succeeds, so the games that must be kept
// out run as an unprivileged user (nobody): the lock file is then another user's, as on a shared
// machine, and the open for writing fails for real.
TEST_F(PrefsStoreTest, TheFolderLockHoldsOnALockFileThisUserMayOnlyReadAndAnUnopenableOneMeansInUse) {
    namespace fs = std::filesystem;
    const fs::path lock = dir.path() / "gulpo.lock";
    const fs::path err = dir.path() / "err.txt";
    fs::permissions(dir.path(), fs::perms::all);
    WriteFile(lock, "");
    WriteFile(err, "");
    fs::permissions(err, fs::perms::all);
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    // The game itself, started on the folder by the other user; its exit code. Where that user
    // cannot reach the game's program (a checkout under /root), the lock the game takes at its
    // start is taken in that user's process instead: kInUseTakenHere when refused.
    constexpr int kInUseTakenHere = 103;
    auto otherUsersGame = [&] {
        return AsUnprivilegedUser([&] {
            if (::access(GULPO_BINARY, X_OK) != 0) {
                platform::FolderLock other;
                return other.Acquire(dir.str(), "gulpo.lock") == platform::FolderLock::Result::Acquired ? 0
                                                                                                   : kInUseTakenHere;
            }
            int in = ::open("/dev/null", O_RDONLY);
            int out = ::open(err.c_str(), O_WRONLY | O_TRUNC);
            dup2(in, 0);
            dup2(out, 1);
            dup2(out, 2);
            execl(GULPO_BINARY, GULPO_BINARY, "--headless", "--data-dir", dir.str().c_str(), (char*)nullptr);
            return 127;
        });
    };

    fs::permissions(lock, readOnly);
    {
        // The owner's game holds the folder: the other user's game must not start on it.
        platform::FolderLock owner;
        ASSERT_EQ(owner.Acquire(dir.str(), "gulpo.lock"), platform::FolderLock::Result::Acquired);
        int code = otherUsersGame();
        if (code == 100) GTEST_SKIP() << "cannot become an unprivileged user";
        if (code != kInUseTakenHere) {
            EXPECT_EQ(code, 3) << ReadFile(err);
            EXPECT_NE(ReadFile(err).find("in use by another running game"), std::string::npos) << ReadFile(err);
        }
    }
    {
        // The folder is free: the other user takes it through a read-only descriptor, and the
        // owner's game then finds it in use.
        int ready[2], done[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(done), 0);
        pid_t pid = fork();
        if (pid == 0) {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(100);
            platform::FolderLock other;
            char held = other.Acquire(dir.str(), "gulpo.lock") == platform::FolderLock::Result::Acquired ? 'y' : 'n';
            if (write(ready[1], &held, 1) != 1) _exit(1);
            char c;
            if (read(done[0], &c, 1) != 1) _exit(1);
            _exit(0);
        }
        char held = 0;
        ASSERT_EQ(read(ready[0], &held, 1), 1);
        EXPECT_EQ(held, 'y') << "a lock file this user may only read is locked all the same";
        platform::FolderLock owner;
        EXPECT_EQ(owner.Acquire(dir.str(), "gulpo.lock"), platform::FolderLock::Result::InUse);
        ASSERT_EQ(write(done[1], "x", 1), 1);
        waitpid(pid, nullptr, 0);
        for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
    }
    // Not even readable: no lock can be taken, so the folder counts as in use.
    fs::permissions(lock, fs::perms::none);
    if (int code = otherUsersGame(); code != kInUseTakenHere) {
        EXPECT_EQ(code, 3) << ReadFile(err);
        EXPECT_NE(ReadFile(err).find("cannot open " + lock.string()), std::string::npos) << ReadFile(err);
    }
    EXPECT_FALSE(fs::exists(dir.path() / kFile)) << "nothing was changed";
}

// A journal another database left beside ours is not replayed into it.
TEST_F(PrefsStoreTest, AJournalOfAnotherDatabaseIsSetAsideAndOursIsReplayed) {
    TempDir otherDir;
    for (const std::string& where : {dir.str(), otherDir.str()}) {
        PrefsStore s;
        ASSERT_TRUE(s.Open(where, kFile));
        s.SetInt("Money", where == dir.str() ? 4321 : 7);
        ASSERT_TRUE(s.Save());
    }
    // The other database in the middle of a large save: its journal is on the disk.
    OtherProgram other(otherDir.path() / "prefs.db");
    ASSERT_EQ(other.Exec("PRAGMA cache_size=1; BEGIN;"
                         "UPDATE prefs SET value = 8 WHERE key = 'Money';"
                         "UPDATE store_identity SET saves = saves + 1;"
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)"
                         " INSERT INTO prefs SELECT 'filler' || i, randomblob(2000) FROM n;"),
              SQLITE_OK);
    ASSERT_GT(std::filesystem::file_size(otherDir.path() / "prefs.db-journal"), 0u);
    std::filesystem::copy_file(otherDir.path() / "prefs.db-journal", dir.path() / "prefs.db-journal");
    other.Exec("ROLLBACK");

    PrefsStore s;
    ASSERT_TRUE(s.Open(dir.str(), kFile));
    EXPECT_EQ(s.GetInt("Money"), 4321);
    EXPECT_TRUE(Logged("belongs to another database; moved it to"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "prefs.db-journal"));
    EXPECT_EQ(CountStartingWith(dir.path(), "prefs.db-journal.foreign-"), 1);
    EXPECT_EQ(CountStartingWith(dir.path(), "prefs.db.damaged-"), 0);
}

// The check of a leftover journal copies the whole store (the account token too): never into the
// shared temporary folder, and a copy a killed check left behind goes at the next start. A
// journal whose header is zeroed has nothing to roll back and is no news.
TEST_F(PrefsStoreTest, JournalChecksStayInTheDataFolderAndAZeroedJournalIsNoNews) {
    namespace fs = std::filesystem;
    {
        PrefsStore s;
        ASSERT_TRUE(s.Open(dir.str(), kFile));
        s.SetInt("Money", 4321);
        ASSERT_TRUE(s.Save());
    }
    // Our own save, interrupted: its journal (with SQLite's header) is on the disk.
    const fs::path journal = dir.path() / "prefs.db-journal";
    {
        OtherProgram other(dir.path() / kFile);
        ASSERT_EQ(other.Exec("PRAGMA cache_size=1; BEGIN;"
                             "UPDATE store_identity SET saves = saves + 1;"
                             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)"
                             " INSERT INTO prefs SELECT 'filler' || i, randomblob(2000) FROM n;"),
                  SQLITE_OK);
        fs::copy_file(journal, dir.path() / "hot");
        other.Exec("ROLLBACK");
    }
    fs::copy_file(dir.path() / "hot", journal);
    // What a check killed midway leaves.
    const fs::path leftover = dir.path() / "prefs.db-journal-check-99999-0";
    fs::create_directories(leftover / "joined");
    fs::copy_file(dir.path() / kFile, leftover / "joined" / kFile);

    TempDir shared;
    const char* was = std::getenv("TMPDIR");
    const std::string kept = was ? was : "";
    ::setenv("TMPDIR", shared.str().c_str(), 1);
    // Whatever is made there, even for a moment, is seen.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, shared.str().c_str(), IN_CREATE), 0);
    {
        PrefsStore s;
        EXPECT_TRUE(s.Open(dir.str(), kFile));
        EXPECT_EQ(s.GetInt("Money"), 4321);
    }
    char events[4096];
    EXPECT_LE(read(watch, events, sizeof events), 0) << "no copy of the store in the shared temporary folder";
    close(watch);
    if (was)
        ::setenv("TMPDIR", kept.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_TRUE(Logged("finishing an interrupted save"));
    EXPECT_FALSE(fs::exists(leftover)) << "the copy a killed check left is gone";
    EXPECT_EQ(CountStartingWith(dir.path(), "prefs.db-journal-check-"), 0);

    // The same journal with its header zeroed, as SQLite leaves one with nothing to roll back.
    for (int start = 0; start < 2; ++start) {
        std::string zeroed = ReadFile(dir.path() / "hot");
        std::fill(zeroed.begin(), zeroed.begin() + 28, '\0');
        WriteFile(journal, zeroed);
        platform::Log::Clear();
        PrefsStore s;
        ASSERT_TRUE(s.Open(dir.str(), kFile));
        EXPECT_EQ(s.GetInt("Money"), 4321);
        EXPECT_FALSE(Logged("interrupted save")) << "start " << start;
        EXPECT_TRUE(platform::Log::Errors().empty()) << platform::Log::Errors()[0];
    }
}

// A full disk: failed saves are logged and stay pending; a start with no store leaves nothing.
TEST_F(PrefsStoreTest, OnAFullDiskSavesStayPendingUntilThereIsRoom) {
    SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here: " << disk.why();
    const std::string folder = (disk.mountPoint() / "data").string();
    {
        PrefsStore s;
        ASSERT_TRUE(s.Open(folder, kFile));
        s.SetInt("Money", 4321);
        ASSERT_TRUE(s.Save());
        disk.Fill();
        s.SetInt("Money", 50);
        s.SetString("SkinData", std::string(20000, 'S'));
        s.Save();
        EXPECT_FALSE(s.Flush());
        EXPECT_TRUE(Logged("save failed"));
        disk.Free();
        s.SetInt("GulpoExtraLives", 2);
        ASSERT_TRUE(s.Save());
    }
    PrefsStore s;
    ASSERT_TRUE(s.Open(folder, kFile));
    EXPECT_EQ(s.GetInt("Money"), 50);
    EXPECT_EQ(s.GetString("SkinData").size(), 20000u);
    EXPECT_EQ(s.GetInt("GulpoExtraLives"), 2);
}

TEST_F(PrefsStoreTest, AStartOnAFullDiskWithNoStoreLeavesNoFileAndSavesWhenThereIsRoom) {
    SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here: " << disk.why();
    const std::filesystem::path folder = disk.mountPoint() / "data";
    std::filesystem::create_directories(folder);
    disk.Fill();
    for (int start = 0; start < 3; ++start) {
        platform::Log::Clear();
        PrefsStore s;
        EXPECT_FALSE(s.Open(folder.string(), kFile));
        EXPECT_TRUE(Logged("the disk is full"));
        EXPECT_FALSE(Logged("moved it to"));
        s.SetInt("Money", 100);
        s.Save();
        EXPECT_FALSE(s.Flush());
    }
    EXPECT_EQ(CountStartingWith(folder, "prefs.db"), 0);
    PrefsStore s;
    s.Open(folder.string(), kFile);
    s.SetInt("Money", 100);
    disk.Free();
    s.SetInt("HighScore", 9);
    ASSERT_TRUE(s.Save() && s.Flush());
    PrefsStore again;
    ASSERT_TRUE(again.Open(folder.string(), kFile));
    EXPECT_EQ(again.GetInt("Money"), 100);
    EXPECT_EQ(again.GetInt("HighScore"), 9);
}

// The file is the caller's to name: its copies follow that name and nothing else appears.
TEST_F(PrefsStoreTest, TheGivenFileNameIsTheOnlyOneUsed) {
    WriteFile(dir.path() / "saves.sqlite", std::string(4096, 'x'));
    {
        PrefsStore s;
        ASSERT_TRUE(s.Open(dir.str(), "saves.sqlite"));
        s.SetInt("HighScore", 3);
        ASSERT_TRUE(s.Save());
    }
    PrefsStore again;
    ASSERT_TRUE(again.Open(dir.str(), "saves.sqlite"));
    EXPECT_EQ(again.GetInt("HighScore"), 3);
    EXPECT_EQ(CountStartingWith(dir.path(), "saves.sqlite.damaged-"), 1);
    EXPECT_EQ(CountStartingWith(dir.path(), kFile), 0);
}

TEST_F(PrefsStoreTest, DamagedDatabaseIsMovedAsideAndStoreStartsFresh) {
    {
        std::ofstream f(dir.path() / "prefs.db", std::ios::binary);
        f << "this is not a database at all, just some garbage bytes that fill a page............";
    }
    PrefsStore s;
    ASSERT_TRUE(s.Open(dir.str(), kFile));
    EXPECT_TRUE(s.values().empty());
    s.SetInt("HighScore", 3);
    EXPECT_TRUE(s.Save());
    EXPECT_EQ(CountStartingWith(dir.path(), "prefs.db.damaged-"), 1) << "the damaged file is kept, never deleted";
    ASSERT_EQ(platform::Log::Errors().size(), 1u);
    EXPECT_NE(platform::Log::Errors()[0].find("damaged"), std::string::npos);
}

// A child process saves in a loop and is killed at varied moments; every save writes the same
// counter into three keys, so any mix of two saves shows as unequal values. The child reports each
// counter the store confirms through a pipe: the store after the kill is never behind the last one
// reported, nor ahead of the last one handed over.
TEST_F(PrefsStoreTest, KilledDuringSavesLosesNothingConfirmedAndLeavesAWholeSave) {
    std::mt19937 rng(1234 + gulpo::test::TestSeed());
    int lostConfirmed = 0, whole = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int round = 0; round < 40 && std::chrono::steady_clock::now() < deadline; ++round) {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(pipeFds[0]);
            PrefsStore s;
            s.Open(dir.str(), kFile);
            const int first = s.GetInt("A") + 1;
            uint64_t reported = 0;
            for (int i = first;; ++i) {
                s.SetInt("A", i);
                s.SetString("B", std::to_string(i));
                s.SetInt("C", i);
                s.Save();
                // Save k of this start wrote first + k - 1.
                if (uint64_t c = s.confirmed(); c > reported) {
                    reported = c;
                    const int32_t value = first + int32_t(c) - 1;
                    if (write(pipeFds[1], &value, sizeof value) != sizeof value) _exit(1);
                }
                if (i % 50 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        close(pipeFds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(1000 + rng() % 40000));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        int32_t value = 0, lastConfirmed = 0;
        while (read(pipeFds[0], &value, sizeof value) == sizeof value) lastConfirmed = value;
        close(pipeFds[0]);
        PrefsStore s;
        ASSERT_TRUE(s.Open(dir.str(), kFile));
        if (!s.HasKey("A")) {
            EXPECT_EQ(lastConfirmed, 0);
            continue;  // killed before the first commit
        }
        EXPECT_EQ(std::to_string(s.GetInt("A")), s.GetString("B"));
        EXPECT_EQ(s.GetInt("A"), s.GetInt("C"));
        if (s.GetInt("A") < lastConfirmed) ++lostConfirmed;
        ++whole;
    }
    EXPECT_EQ(lostConfirmed, 0);
    EXPECT_GT(whole, 0);
    EXPECT_EQ(CountStartingWith(dir.path(), "prefs.db.damaged-"), 0);
}

}  // namespace
