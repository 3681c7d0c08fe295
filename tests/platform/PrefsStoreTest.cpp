#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "TestGame.hpp"
#include "platform/Log.hpp"
#include "platform/PrefsStore.hpp"

namespace {

using gulpo::test::TempDir;
using platform::PrefsStore;

class PrefsStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Log::SetEcho(false);
        platform::Log::Clear();
    }
    TempDir dir;
};

TEST_F(PrefsStoreTest, SavedValuesSurviveReopenAndUnsavedOnesDoNot) {
    {
        PrefsStore s;
        ASSERT_TRUE(s.Open(dir.str()));
        s.SetInt("Money", 250);
        s.SetString("SkinData", "-1N 0S");
        ASSERT_TRUE(s.Save());
        s.SetInt("Money", 999);  // never saved
    }
    PrefsStore s;
    ASSERT_TRUE(s.Open(dir.str()));
    EXPECT_EQ(s.GetInt("Money"), 250);
    EXPECT_EQ(s.GetString("SkinData"), "-1N 0S");
    EXPECT_FALSE(s.HasKey("Nope"));
    EXPECT_EQ(s.GetInt("Nope", 7), 7);

    s.DeleteAll();
    s.SetInt("HasPlayedBeforeNewUpdate", 1);
    ASSERT_TRUE(s.Save());
    PrefsStore again;
    again.Open(dir.str());
    EXPECT_FALSE(again.HasKey("Money"));
    EXPECT_EQ(again.GetInt("HasPlayedBeforeNewUpdate"), 1);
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
    ASSERT_TRUE(s.Open(dir.str()));
    EXPECT_EQ(s.GetInt("HighScore", -1), -1);
    EXPECT_EQ(s.GetInt("Money", -1), -1) << "a value outside 32 bits is not cut down";
    EXPECT_EQ(s.GetString("SkinData", "def"), "def");
    EXPECT_FALSE(s.HasKey("Blob"));
    EXPECT_GE(platform::Log::Errors().size(), 4u);
}

TEST_F(PrefsStoreTest, DamagedDatabaseIsMovedAsideAndStoreStartsFresh) {
    {
        std::ofstream f(dir.path() / "prefs.db", std::ios::binary);
        f << "this is not a database at all, just some garbage bytes that fill a page............";
    }
    PrefsStore s;
    ASSERT_TRUE(s.Open(dir.str()));
    EXPECT_TRUE(s.values().empty());
    s.SetInt("HighScore", 3);
    EXPECT_TRUE(s.Save());
    int aside = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        aside += e.path().filename().string().starts_with("prefs.db.damaged-");
    EXPECT_EQ(aside, 1) << "the damaged file is kept, never deleted";
    ASSERT_EQ(platform::Log::Errors().size(), 1u);
    EXPECT_NE(platform::Log::Errors()[0].find("damaged"), std::string::npos);
}

// A child process saves in a loop and is killed at a random moment; every save writes the same
// counter into three keys, so any mix of two saves shows as unequal values.
TEST_F(PrefsStoreTest, KilledDuringSavesLeavesAWholeSave) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 12; ++round) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            PrefsStore s;
            s.Open(dir.str());
            for (int i = s.GetInt("A");; ++i) {
                s.SetInt("A", i);
                s.SetString("B", std::to_string(i));
                s.SetInt("C", i);
                s.Save();
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + rng() % 30000));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        PrefsStore s;
        ASSERT_TRUE(s.Open(dir.str()));
        if (!s.HasKey("A")) continue;  // killed before the first commit
        EXPECT_EQ(std::to_string(s.GetInt("A")), s.GetString("B"));
        EXPECT_EQ(s.GetInt("A"), s.GetInt("C"));
    }
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_FALSE(e.path().filename().string().starts_with("prefs.db.damaged-"));
}

}  // namespace
