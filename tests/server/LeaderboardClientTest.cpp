#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

#include "ServerFixture.hpp"
#include "platform/services/Leaderboard.hpp"
#include "platform/store/PrefsStore.hpp"

namespace {

using gulpo::test::ServiceUnderTest;
using gulpo::test::ReadFile;
using gulpo::test::TempDir;

std::string One(const std::string& db, const std::string& sql) {
    sqlite3* h = nullptr;
    std::string out;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
            sqlite3_column_text(st, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return out;
}

// The headless game plays one run to a new record with the service unreachable, and is killed
// before it can ever send it.
void PlayARecordAndGetKilled(const std::string& dataDir, const std::string& url) {
    // The script: a run held against the top border until it burns out, then a long wait in which
    // the game is killed.
    std::string script = dataDir + "/run.txt";
    FILE* f = std::fopen(script.c_str(), "w");
    std::fputs("set extraLives 0\nframes 1\ncall UIManager.StartPlaying\ntouch down\nframes 6000\nstate\nframes 100000000\n", f);
    std::fclose(f);
    std::string run = std::string(GULPO_BINARY) + " --headless --seed 3 --data-dir " + dataDir + " --leaderboard " +
                      url + " --script " + script + " > " + dataDir + "/out.txt 2>&1 & echo $!";
    FILE* p = popen(run.c_str(), "r");
    int pid = 0;
    ASSERT_EQ(std::fscanf(p, "%d", &pid), 1);
    pclose(p);
    // Until the state line shows the run over.
    for (int i = 0; i < 1200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (ReadFile(dataDir + "/out.txt").find("\"isPlaying\": false") != std::string::npos) break;
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

TEST(LeaderboardClientTest, ARecordWaitsThroughAKilledGameAndADownServiceAndIsSentExactlyOnce) {
    TempDir data;
    ServiceUnderTest s("sqlite");
    ASSERT_TRUE(s.ready);
    PlayARecordAndGetKilled(data.str(), "http://127.0.0.1:" + std::to_string(gulpo::test::FreePort()));
    std::string db = data.str() + "/prefs.db";
    std::string high = One(db, "SELECT value FROM prefs WHERE key = 'HighScore'");
    ASSERT_GT(std::atoi(high.c_str()), 0) << "the run set a record";
    ASSERT_EQ(One(db, "SELECT COUNT(*) FROM leaderboard_outbox"), "1") << "saved with the record";
    std::string runId = One(db, "SELECT id FROM leaderboard_outbox");
    nlohmann::json record = nlohmann::json::parse(One(db, "SELECT body FROM leaderboard_outbox"));
    record.erase("id");

    // The next start, with the service there: the run goes out, once.
    platform::PrefsStore prefs;
    prefs.Open(data.str(), gulpo::GameFacts::kSaveFile);
    {
        platform::Leaderboard client(prefs, "http://127.0.0.1:" + std::to_string(s.service->port()));
        bool sent = false;
        client.Flush([&](bool ok) { sent = ok; });
        client.WaitIdle();
        client.OnInput();
        EXPECT_TRUE(sent);
        EXPECT_EQ(client.waiting(), 0);
        EXPECT_EQ(One(db, "SELECT COUNT(*) FROM leaderboard_outbox"), "0");
        // A resend of the same run (a crash after sending, before the outbox row went) is the same run.
        ASSERT_TRUE(prefs.Save(client.Queue(runId, record.dump())));
        client.Flush();
        client.WaitIdle();
    }
    nlohmann::json board;
    for (int i = 0; i < 600 && (board.is_null() || board["entries"].empty()); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        board = s.Board("");
    }
    ASSERT_EQ(board["entries"].size(), 1u);
    EXPECT_EQ(board["entries"][0]["score"], std::atoi(high.c_str())) << "the record, verified";
    std::optional<leaderboard::Storage::Run> stored = s.store->FindRun(runId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, "verified");
}

TEST(LeaderboardClientTest, RowsAroundThePlayerAndANewName) {
    TempDir data;
    ServiceUnderTest s("sqlite");
    ASSERT_TRUE(s.ready);
    platform::PrefsStore prefs;
    prefs.Open(data.str(), gulpo::GameFacts::kSaveFile);
    platform::Leaderboard client(prefs, "http://127.0.0.1:" + std::to_string(s.service->port()));
    bool renamed = false;
    client.Rename("Đuro sa Bjelašnice", [&](bool ok) { renamed = ok; });
    client.WaitIdle();
    client.OnInput();
    EXPECT_TRUE(renamed);
    EXPECT_EQ(client.playerName(), "Đuro sa Bjelašnice");
    EXPECT_EQ(s.store->FindPlayer(client.playerId())->name, "Đuro sa Bjelašnice");
    bool answered = false, bad = true;
    client.Rename("<b>", [&](bool ok) { bad = ok; });
    client.LoadAround(10, [&](bool ok, std::vector<platform::LeaderboardEntry> rows) {
        answered = ok && rows.empty();  // no verified score yet: the top stands in, and is empty
    });
    client.WaitIdle();
    client.OnInput();
    EXPECT_FALSE(bad);
    EXPECT_TRUE(answered);

    // Without the service: the request answers "no" in the next frame, and nothing blocks.
    platform::Leaderboard away(prefs, "http://127.0.0.1:" + std::to_string(gulpo::test::FreePort()));
    bool down = true;
    away.LoadTop(10, [&](bool ok, std::vector<platform::LeaderboardEntry>) { down = ok; });
    away.WaitIdle();
    away.OnInput();
    EXPECT_FALSE(down);
    EXPECT_FALSE(away.online());
}

}  // namespace
