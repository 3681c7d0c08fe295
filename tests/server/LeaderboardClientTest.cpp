#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "ServerFixture.hpp"
#include "meta/CloudOneServices.hpp"
#include "meta/LeaderboardPanel.hpp"
#include "platform/services/Leaderboard.hpp"
#include "platform/store/PrefsStore.hpp"
#include "platform/ui/Font.hpp"
#include "platform/ui/UIImage.hpp"
#include "platform/ui/UIText.hpp"
#include "presentation/UIManager.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"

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

// The install's account as its rows read ("name=…;player=…;token=…").
std::string Account(const std::string& db) {
    return One(db, "SELECT group_concat(key || '=' || value, ';') FROM (SELECT * FROM leaderboard_account ORDER BY key)");
}

// Gives the install an account, as a registration at an earlier start would have left it.
void PutAccount(const std::string& db, const std::string& id, const std::string& name, const std::string& token) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(h, "CREATE TABLE IF NOT EXISTS leaderboard_account(key TEXT PRIMARY KEY, value TEXT NOT NULL)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(h, "INSERT INTO leaderboard_account VALUES(?, ?)", -1, &st, nullptr), SQLITE_OK);
    for (auto [key, value] : {std::pair{"player", id}, {"name", name}, {"token", token}}) {
        sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, value.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
}

// A small real HTTP server on a free loopback port that answers as a test tells it; for answers the
// service itself cannot be made to give.
class StandIn {
  public:
    StandIn() {
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~StandIn() {
        server.stop();
        thread.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port); }
    httplib::Server server;
    int port = 0;
    std::thread thread;
};

// Runs the client's queued work and hands its answers over.
void Settle(platform::Leaderboard& client) {
    client.WaitIdle();
    client.OnInput();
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
    // An install registered at an earlier start: its runs are flown as its player's even while
    // the service is out of reach.
    ServiceUnderTest::Player p = s.Register();
    ASSERT_FALSE(p.id.empty());
    std::string db = data.str() + "/prefs.db";
    PutAccount(db, p.id, p.name, p.token);
    PlayARecordAndGetKilled(data.str(), "http://127.0.0.1:" + std::to_string(gulpo::test::FreePort()));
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

// A stalled storage behind the service (Redis stopped) is the service's fault, not a forgotten
// player: the account, its chosen name and the waiting run stay, and go out once it is back.
TEST(LeaderboardClientTest, AStorageFaultOfTheServiceKeepsTheAccountAndTheRunWaits) {
    TempDir data;
    ServiceUnderTest s("redis");
    ASSERT_TRUE(s.ready);
    platform::PrefsStore prefs;
    ASSERT_TRUE(prefs.Open(data.str(), gulpo::GameFacts::kSaveFile));
    const std::string db = data.str() + "/prefs.db";
    platform::Leaderboard client(prefs, "http://127.0.0.1:" + std::to_string(s.service->port()));
    bool ok = false;
    client.Rename("Đuro sa Bjelašnice", [&](bool done) { ok = done; });
    Settle(client);
    ASSERT_TRUE(ok);
    const std::string account = Account(db);
    const std::string player = client.playerId();
    ASSERT_NE(account.find("name=Đuro sa Bjelašnice"), std::string::npos) << account;
    // A record the service refuses (400) once it gets past the token: proof the token was taken.
    ASSERT_TRUE(prefs.Save(client.Queue(platform::Leaderboard::NewRunId(), "{}")));

    ASSERT_EQ(kill(s.redis->pid, SIGSTOP), 0);
    struct Resume {
        pid_t pid;
        ~Resume() { kill(pid, SIGCONT); }
    } resume{s.redis->pid};
    ok = true;
    client.Flush([&](bool done) { ok = done; });
    Settle(client);
    EXPECT_FALSE(ok);
    EXPECT_EQ(client.waiting(), 1);
    EXPECT_EQ(Account(db), account);
    kill(s.redis->pid, SIGCONT);
    client.Flush([&](bool done) { ok = done; });
    Settle(client);
    EXPECT_TRUE(ok);
    EXPECT_EQ(client.waiting(), 0);
    EXPECT_EQ(One(db, "SELECT COUNT(*) FROM leaderboard_outbox"), "0");
    EXPECT_EQ(Account(db), account) << "no new player";
    EXPECT_EQ(client.playerId(), player);
    EXPECT_EQ(s.store->FindPlayer(player)->name, "Đuro sa Bjelašnice");
}

// A 401 that does not say the player is unknown (here a wrong secret for a player the real
// service knows) keeps the account too; the runs wait.
TEST(LeaderboardClientTest, ARefusedTokenOfAKnownPlayerKeepsTheAccount) {
    TempDir data;
    ServiceUnderTest s("sqlite");
    ASSERT_TRUE(s.ready);
    ServiceUnderTest::Player p = s.Register();
    ASSERT_FALSE(p.id.empty());
    platform::PrefsStore prefs;
    ASSERT_TRUE(prefs.Open(data.str(), gulpo::GameFacts::kSaveFile));
    const std::string db = data.str() + "/prefs.db";
    {
        platform::Leaderboard offline(prefs, "");
        ASSERT_TRUE(prefs.Save(offline.Queue(platform::Leaderboard::NewRunId(), "{}")));
    }
    PutAccount(db, p.id, p.name, p.id + ".00");
    const std::string account = Account(db);
    platform::Leaderboard client(prefs, "http://127.0.0.1:" + std::to_string(s.service->port()));
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool ok = true;
        client.Flush([&](bool done) { ok = done; });
        Settle(client);
        EXPECT_FALSE(ok);
        EXPECT_EQ(client.waiting(), 1);
        EXPECT_EQ(Account(db), account) << "attempt " << attempt;
        EXPECT_EQ(client.playerId(), p.id);
    }
}

// Only the answer that the player is unknown (here: an account of another service's, which this
// one never saw) makes a new one, and the waiting run then goes out under it.
TEST(LeaderboardClientTest, AnUnknownPlayerIsRegisteredAnewAndItsRunSent) {
    TempDir data;
    ServiceUnderTest s("sqlite");
    ASSERT_TRUE(s.ready);
    platform::PrefsStore prefs;
    ASSERT_TRUE(prefs.Open(data.str(), gulpo::GameFacts::kSaveFile));
    const std::string db = data.str() + "/prefs.db";
    {
        platform::Leaderboard offline(prefs, "");
        ASSERT_TRUE(prefs.Save(offline.Queue(platform::Leaderboard::NewRunId(), "{}")));
    }
    PutAccount(db, "0123456789abcdef", "Stari", "0123456789abcdef.00ff");
    platform::Leaderboard client(prefs, "http://127.0.0.1:" + std::to_string(s.service->port()));
    bool ok = false;
    client.Flush([&](bool done) { ok = done; });
    Settle(client);
    EXPECT_TRUE(ok);
    const std::string player = client.playerId();
    EXPECT_NE(player, "0123456789abcdef");
    std::optional<leaderboard::Storage::Player> known = s.store->FindPlayer(player);
    ASSERT_TRUE(known) << "registered with the service";
    const std::string account = Account(db);
    EXPECT_EQ(account.rfind("name=" + known->name + ";player=" + player + ";token=" + player + ".", 0), 0u) << account;
    EXPECT_EQ(One(db, "SELECT COUNT(*) FROM leaderboard_outbox"), "0") << "the run was answered";
}

// A store found locked at start is not saving: the leaderboard then writes nothing to it either,
// not once the lock is gone. It still shows the board, which needs no account.
TEST(LeaderboardClientTest, AStoreThatIsNotSavingIsOnlyRead) {
    TempDir data;
    ServiceUnderTest s("sqlite");
    ASSERT_TRUE(s.ready);
    const std::string db = data.str() + "/prefs.db";
    {
        platform::PrefsStore earlier;
        ASSERT_TRUE(earlier.Open(data.str(), gulpo::GameFacts::kSaveFile));
        platform::Leaderboard offline(earlier, "");
        earlier.SetInt("HighScore", 900);
        ASSERT_TRUE(earlier.Save(offline.Queue(platform::Leaderboard::NewRunId(), "{}")));
    }
    platform::PrefsStore prefs;
    {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        prefs.SetBusyWait(200);
        EXPECT_FALSE(prefs.Open(data.str(), gulpo::GameFacts::kSaveFile));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
    ASSERT_FALSE(prefs.notSavingReason().empty());
    const std::string before = ReadFile(db);
    {
        platform::Leaderboard client(prefs, "http://127.0.0.1:" + std::to_string(s.service->port()));
        bool sent = true, renamed = true, loaded = false;
        client.Flush([&](bool ok) { sent = ok; });
        client.Rename("Neko Novo", [&](bool ok) { renamed = ok; });
        client.LoadTop(10, [&](bool ok, std::vector<platform::LeaderboardEntry>) { loaded = ok; });
        Settle(client);
        EXPECT_FALSE(sent) << "the run waits for a start that saves";
        EXPECT_FALSE(renamed) << "no account the store cannot keep";
        EXPECT_TRUE(loaded);
        EXPECT_EQ(client.playerId(), "");
        EXPECT_EQ(client.waiting(), 1);
    }
    EXPECT_TRUE(ReadFile(db) == before) << "the store's file is not byte for byte as it was";
    EXPECT_FALSE(std::filesystem::exists(db + "-journal"));
}

// Broken or hostile board answers: an answer past the size limit is no answer (whether it says
// its size or not), names are shortened to what the panel holds (by letters, never splitting
// one), scores past 32 bits show as they are, and no more rows are taken than were asked for.
TEST(LeaderboardClientTest, HostileBoardAnswersAreBoundedAndShownWithinThePanel) {
    std::string longName;
    while (longName.size() < 20000) longName += "Čežnja Željka ";
    const std::string shortName = "Čežnja Željka Čežnj…";
    auto entry = [](int64_t rank, const std::string& name, const nlohmann::json& score, const std::string& player) {
        return nlohmann::json{{"rank", rank}, {"name", name}, {"score", score}, {"player", player}};
    };
    auto huge = [&] {
        nlohmann::json entries = nlohmann::json::array();
        for (size_t bytes = 0; bytes < (size_t(2) << 20); bytes += longName.size())
            entries.push_back(entry(int64_t(entries.size()) + 1, longName, 5, "r"));
        return nlohmann::json{{"entries", entries}}.dump();
    };
    const std::string unreadable = "Nema veze sa serverom, bolan. Rezultati čekaju.";
    struct Case {
        const char* what;
        std::function<void(httplib::Response&)> answer;
        std::vector<std::string> rows;  // the panel's first rows
        std::string status;
        size_t rivals;
    } cases[] = {
        {"an answer over the limit that says its size",
         [&](httplib::Response& res) { res.set_content(huge(), "application/json"); }, {""}, unreadable, 0},
        {"an endless answer in chunks",
         [&](httplib::Response& res) {
             res.set_chunked_content_provider("application/json", [](size_t offset, httplib::DataSink& sink) {
                 static const std::string chunk = "[" + std::string(65535, ' ');
                 // Bounded for the test's sake: far past the limit, then done.
                 if (offset >= (size_t(8) << 20)) {
                     sink.done();
                     return true;
                 }
                 return sink.write(chunk.data(), chunk.size());
             });
         },
         {""}, unreadable, 0},
        {"long names, a line break and scores past 32 bits",
         [&](httplib::Response& res) {
             nlohmann::json entries = {entry(1, longName, int64_t(1) << 40, "a"),
                                       entry(2, "Mujo\nHaso", INT64_MAX, "b"),
                                       entry(3, "Preveliki", uint64_t(INT64_MAX) + 1, "c"),
                                       entry(4, std::string(40, 'x') + "Đđ", 120, "d")};
             // The advantage a best run started with, shown beside the widest scores; nonsense shows none.
             entries[0]["multiplier"] = 5;
             entries[0]["extraLives"] = 999;
             entries[1]["multiplier"] = 3;
             entries[1]["extraLives"] = 1;
             entries[3]["multiplier"] = -2;
             entries[3]["extraLives"] = "many";
             res.set_content(nlohmann::json{{"entries", entries}}.dump(), "application/json");
         },
         {"1. " + shortName + "   1.099.511.627.776  5X +999 života",
          "2. Mujo Haso   9.223.372.036.854.775.807  3X +1 život", "4. " + std::string(19, 'x') + "…   120", ""},
         "", 3},
        {"more rows than asked for",
         [&](httplib::Response& res) {
             nlohmann::json entries = nlohmann::json::array();
             for (int i = 0; i < 1000; ++i) entries.push_back(entry(i + 1, "Igrač", 1000 - i, "r" + std::to_string(i)));
             res.set_content(nlohmann::json{{"entries", entries}}.dump(), "application/json");
         },
         {"1. Igrač   1.000", "2. Igrač   999"}, "", 10},
    };
    platform::Font font(gulpo::GameFacts::FontPaths());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandIn service;
        service.server.Post("/v1/players", [&](const httplib::Request&, httplib::Response& res) {
            res.status = 201;
            res.set_content(nlohmann::json{{"id", "me"}, {"token", "me.5ec7e7"}, {"name", longName}}.dump(),
                            "application/json");
        });
        service.server.Post("/v1/runs", [](const httplib::Request&, httplib::Response& res) {
            res.status = 202;
            res.set_content(R"({"status": "pending"})", "application/json");
        });
        service.server.Get("/v1/leaderboard", [&](const httplib::Request&, httplib::Response& res) { c.answer(res); });
        TempDir data;
        gulpo::test::TestGame game(data.str());
        game.ExpectErrors();
        platform::Log::Clear();
        platform::Leaderboard board(game.prefs, service.url());
        game.scene->AddSystem(&board);
        gulpo::GameScene::UseLeaderboard(*game.scene, &board);
        game.Frames(1);
        // A run to send registers the install: its name comes from the service too.
        ASSERT_TRUE(game.prefs.Save(board.Queue(platform::Leaderboard::NewRunId(), "{}")));
        board.Flush();
        board.WaitIdle();
        gulpo::CloudOneServices::Instance->LoadRows();
        board.WaitIdle();
        game.Frames(1);
        gulpo::LeaderboardPanel& panel = *gulpo::LeaderboardPanel::Instance;
        panel.OpenPanel();
        for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(gulpo::test::TextOf(panel.RowTexts[i]), c.rows[i]);
        EXPECT_EQ(gulpo::test::TextOf(panel.MeText), "Ti si " + shortName);
        EXPECT_EQ(gulpo::test::TextOf(panel.StatusText), c.status);
        EXPECT_EQ(gulpo::CloudOneServices::Instance->Rivals.size(), c.rivals);
        EXPECT_EQ(gulpo::test::Logged("larger than 1024 KiB"), !c.status.empty());
        // Every line stays inside the panel at its font size.
        const platform::GameObject* frame = game.scene->FindByName("LeaderboardPanel");
        ASSERT_TRUE(frame && font.ok());
        const float halfWidth = frame->GetComponent<platform::UIImage>()->size.x / 2;
        for (const auto& row : panel.RowTexts) {
            const platform::UIText& t = row->Require<platform::UIText>();
            const auto size = font.Measure(int(t.fontSize), t.text);
            ASSERT_TRUE(size);
            EXPECT_LE(row->transform().localPosition().x + float(size->width), halfWidth) << t.text;
        }
        const platform::UIText& me = panel.MeText->Require<platform::UIText>();
        const auto meSize = font.Measure(int(me.fontSize), me.text);
        ASSERT_TRUE(meSize);
        EXPECT_LE(float(meSize->width) / 2, halfWidth);
        if (c.rivals == 3) {
            // The rival tape names the rival the run nears, shortened the same way.
            panel.ClosePanel();
            gulpo::Reference::Instance->UIManager->StartPlaying();
            gulpo::TheGameManager::Instance->SetScore(71);
            game.Frames(1);
            EXPECT_EQ(gulpo::test::InfoMessage(), "Ispred tebe je " + std::string(19, 'x') + "… (120)!");
        }
        game.scene->RemoveSystem(&board);
        gulpo::GameScene::UseLeaderboard(*game.scene, nullptr);
    }
}

// The page's offline event pauses the sender: a record waits, even when flushed; the online event
// registers the install and sends what waits, without a further flush.
TEST(LeaderboardClientTest, OfflinePausesTheSenderAndOnlineWakesIt) {
    TempDir data;
    ServiceUnderTest s("sqlite");
    ASSERT_TRUE(s.ready);
    platform::PrefsStore prefs;
    prefs.Open(data.str(), gulpo::GameFacts::kSaveFile);
    const std::string db = data.str() + "/prefs.db";
    platform::Leaderboard client(prefs, "http://127.0.0.1:" + std::to_string(s.service->port()));
    client.SetNetwork(false);
    ASSERT_TRUE(prefs.Save(client.Queue(platform::Leaderboard::NewRunId(), "{}")));
    bool sent = true;
    client.Flush([&](bool ok) { sent = ok; });
    Settle(client);
    EXPECT_FALSE(sent);
    EXPECT_EQ(client.waiting(), 1);
    EXPECT_EQ(One(db, "SELECT COUNT(*) FROM leaderboard_outbox"), "1");
    EXPECT_TRUE(client.playerId().empty()) << "nothing went out";
    client.SetNetwork(true);
    Settle(client);
    EXPECT_FALSE(client.playerId().empty());
    EXPECT_EQ(client.waiting(), 0) << "answered (a record the service refuses is done with too)";
    EXPECT_EQ(One(db, "SELECT COUNT(*) FROM leaderboard_outbox"), "0");
}

TEST(LeaderboardClientTest, RowsAroundThePlayerAndANewName) {
    TempDir data;
    ServiceUnderTest s("sqlite");
    ASSERT_TRUE(s.ready);
    platform::PrefsStore prefs;
    prefs.Open(data.str(), gulpo::GameFacts::kSaveFile);
    platform::Leaderboard client(prefs, "http://127.0.0.1:" + std::to_string(s.service->port()));
    // The board asked for at the first start registers the install, before any run is flown.
    client.LoadAround(10, [](bool, std::vector<platform::LeaderboardEntry>) {});
    client.WaitIdle();
    client.OnInput();
    const std::string registered = client.playerId();
    ASSERT_FALSE(registered.empty());
    EXPECT_TRUE(s.store->FindPlayer(registered));
    bool renamed = false;
    client.Rename("Đuro sa Bjelašnice", [&](bool ok) { renamed = ok; });
    client.WaitIdle();
    client.OnInput();
    EXPECT_TRUE(renamed);
    EXPECT_EQ(client.playerId(), registered);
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
