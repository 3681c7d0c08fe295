#include <gtest/gtest.h>
#include <hiredis.h>
#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <string>

#include "Credentials.hpp"
#include "DailyTickets.hpp"
#include "PeriodBoards.hpp"
#include "RecordJson.hpp"
#include "ServerFixture.hpp"
#include "meta/CloudOneServices.hpp"
#include "meta/RunRecorder.hpp"
#include "platform/input/Input.hpp"
#include "presentation/UIManager.hpp"
#include "state/Reference.hpp"
#include "wiring/BuildId.hpp"
#include "wiring/RunReplay.hpp"

namespace {

using gulpo::test::ServiceUnderTest;
using gulpo::test::TempDir;
using gulpo::test::TestGame;
using leaderboard::Storage;
using nlohmann::json;

constexpr int64_t kChristmas = 1798156800;  // 2026-12-25 00:00 UTC, in 2026-W52
const std::string kWatched = "7a7c7a7c7a7c7a7c7a7c7a7c";

// An ordinary run of kWatched from the headless game, as the game sends it.
const json& FlownOnce() {
    static const json run = [] {
        TempDir dir;
        TestGame game(dir.str(), gulpo::test::TestSeed(), true);
        game.Frames(1);
        gulpo::CloudOneServices::Instance->localPlayerId = kWatched;
        gulpo::Reference::Instance->UIManager->TapToPlayBtn();
        gulpo::RunRecorder& recorder = *gulpo::RunRecorder::Instance;
        for (int i = 0; i < 200 && !recorder.recording(); ++i) game.Frames(1);
        for (int f = 0; recorder.recording() && f < 20000; ++f) {
            platform::Input::Of(*game.scene).SetTouchCount(f < 800 ? (f / 37) % 2 : 1);
            game.Frames(1);
        }
        return json::parse(recorder.record().Text());
    }();
    return run;
}

class WatchRunTest : public ::testing::TestWithParam<std::string> {};

// In the storage: each board's row names the run that made its score, and keeps naming it
// through lower and equal scores; a daily run's row is its own.
TEST_P(WatchRunTest, EveryBoardsRowNamesTheRunThatMadeItsScore) {
    ServiceUnderTest s(GetParam());
    ASSERT_TRUE(s.ready);
    ASSERT_TRUE(s.client->Get("/v1/health"));
    // The runs are finished here by hand: no replay of the service may take one first.
    s.Halt();
    Storage& st = *s.store;
    for (const char* id : {"ab01", "ab02"}) ASSERT_EQ(st.AddPlayer({id, id, "h"}), Storage::AddResult::Added);
    struct Step {
        const char* run;
        const char* player;
        std::string status;
        int64_t score;
        const char* board;  // "alltime" (FinishRun, then the week as the service does) or "daily"
    } steps[] = {
        {"r01", "ab01", "verified", 100, "alltime"}, {"r02", "ab01", "verified", 50, "alltime"},
        {"r03", "ab01", "verified", 100, "alltime"}, {"r04", "ab01", "rejected", 900, "alltime"},
        {"r05", "ab02", "verified", 70, "alltime"},  {"r06", "ab01", "verified", 150, "alltime"},
        {"r07", "ab02", "verified", 30, "daily"},    {"r08", "ab02", "verified", 20, "daily"},
        {"r09", "ab02", "verified", 40, "daily"},
    };
    for (const Step& x : steps) {
        ASSERT_EQ(st.AddRun({x.run, x.player, "pending", x.score, "", "{}"}), Storage::AddResult::Added);
        if (std::string(x.board) == "daily") {
            ASSERT_TRUE(st.FinishDailyRun(x.run, x.status, x.score, "", 1, 0, "2026-12-25")) << x.run;
        } else {
            ASSERT_TRUE(st.FinishRun(x.run, x.status, x.score, "", 1, 0)) << x.run;
            if (x.status == "verified") {
                ASSERT_TRUE(st.AddPeriodScore("weekly", "2026-W52", x.player, x.score, 1, 0, x.run)) << x.run;
            }
        }
    }
    // A week's best raised with no run named (as by an older service): no run for that row.
    ASSERT_TRUE(st.AddPeriodScore("weekly", "2026-W52", "ab02", 80, 1, 0));
    auto runs = [](const std::vector<Storage::Entry>& rows) {
        std::vector<std::string> out;
        for (const Storage::Entry& e : rows) out.push_back(e.player + ":" + e.run);
        return out;
    };
    using Runs = std::vector<std::string>;
    std::vector<Storage::Entry> rows;
    ASSERT_TRUE(st.Top(10, rows));
    EXPECT_EQ(runs(rows), (Runs{"ab01:r06", "ab02:r05"}));
    ASSERT_TRUE(st.Around("ab02", 1, rows));
    EXPECT_EQ(runs(rows), (Runs{"ab02:r05"}));
    ASSERT_TRUE(st.PeriodTop("weekly", "2026-W52", 10, rows));
    EXPECT_EQ(runs(rows), (Runs{"ab01:r06", "ab02:"}));
    ASSERT_TRUE(st.PeriodAround("weekly", "2026-W52", "ab01", 1, rows));
    EXPECT_EQ(runs(rows), (Runs{"ab01:r06"}));
    ASSERT_TRUE(st.PeriodTop("daily", "2026-12-25", 10, rows));
    EXPECT_EQ(runs(rows), (Runs{"ab02:r09"}));
    ASSERT_TRUE(st.PeriodAround("daily", "2026-12-25", "ab02", 3, rows));
    EXPECT_EQ(runs(rows), (Runs{"ab02:r09"}));

    // Before r06 raised it, the best was the first 100 (r01), not the equal r03 after it.
    ServiceUnderTest fresh(GetParam());
    ASSERT_TRUE(fresh.ready);
    fresh.Halt();
    ASSERT_EQ(fresh.store->AddPlayer({"ab01", "x", "h"}), Storage::AddResult::Added);
    for (const char* run : {"r01", "r03"}) {
        ASSERT_EQ(fresh.store->AddRun({run, "ab01", "pending", 100, "", "{}"}), Storage::AddResult::Added);
        ASSERT_TRUE(fresh.store->FinishRun(run, "verified", 100, "", 1, 0));
    }
    ASSERT_TRUE(fresh.store->Top(10, rows));
    EXPECT_EQ(runs(rows), (Runs{"ab01:r01"}));
}

// Boards kept by a service from before rows named their runs: read as they are, their rows answer
// with no `run` (a day's row with the run its path was kept for), until a new best names its run.
TEST_P(WatchRunTest, BoardsFromBeforeAnswerWithoutARunUntilANewBestNamesOne) {
    TempDir dir;
    std::unique_ptr<gulpo::test::RedisProcess> redis;
    std::unique_ptr<Storage> store;
    if (GetParam() == "redis") {
        redis = std::make_unique<gulpo::test::RedisProcess>();
        ASSERT_TRUE(redis->up);
        redisContext* c = redisConnect("127.0.0.1", redis->port);
        ASSERT_TRUE(c && !c->err);
        for (const char* cmd :
             {"HSET {gulpo}:player:a1 name Mujo token x folded mujo", "HSET {gulpo}:names a1 Mujo",
              "SET {gulpo}:name:mujo a1", "SET {gulpo}:names-folded 1", "ZADD {gulpo}:board 500 a1",
              "HSET {gulpo}:best:a1 multiplier 2 extraLives 1", "ZADD {gulpo}:pboard:weekly:2026-W52 400 a1",
              "HSET {gulpo}:pbest:weekly:2026-W52 a1:m 2 a1:x 1", "SADD {gulpo}:periods:weekly 2026-W52",
              "ZADD {gulpo}:pboard:daily:2026-12-25 300 a1",
              "HSET {gulpo}:pbest:daily:2026-12-25 a1:m 1 a1:x 0 a1:r 0123456789abcdef a1:rs 300",
              "SADD {gulpo}:periods:daily 2026-12-25"})
            freeReplyObject(redisCommand(c, cmd));
        redisFree(c);
        store = std::make_unique<leaderboard::RedisStorage>(redis->address());
    } else {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir.str() + "/board.db").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(
            sqlite3_exec(
                db,
                "CREATE TABLE players(id TEXT PRIMARY KEY, name TEXT NOT NULL, token_hash TEXT NOT NULL);"
                "CREATE TABLE runs(id TEXT PRIMARY KEY, player TEXT NOT NULL, status TEXT NOT NULL,"
                "  score INTEGER NOT NULL, reason TEXT NOT NULL, record TEXT NOT NULL);"
                "CREATE TABLE best(player TEXT PRIMARY KEY, score INTEGER NOT NULL,"
                "  multiplier INTEGER NOT NULL DEFAULT 1, extra_lives INTEGER NOT NULL DEFAULT 0);"
                "CREATE TABLE period_best(board TEXT NOT NULL, period TEXT NOT NULL, player TEXT NOT NULL,"
                "  score INTEGER NOT NULL, multiplier INTEGER NOT NULL, extra_lives INTEGER NOT NULL,"
                "  PRIMARY KEY(board, period, player));"
                "CREATE TABLE daily_runs(day TEXT NOT NULL, player TEXT NOT NULL, run TEXT NOT NULL,"
                "  score INTEGER NOT NULL, PRIMARY KEY(day, player));"
                "INSERT INTO players VALUES('a1', 'Mujo', 'x'); INSERT INTO best VALUES('a1', 500, 2, 1);"
                "INSERT INTO period_best VALUES('weekly', '2026-W52', 'a1', 400, 2, 1);"
                "INSERT INTO period_best VALUES('daily', '2026-12-25', 'a1', 300, 1, 0);"
                "INSERT INTO daily_runs VALUES('2026-12-25', 'a1', '0123456789abcdef', 300);",
                nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
        store = std::make_unique<leaderboard::SqliteStorage>(dir.str() + "/board.db");
    }
    std::string why;
    ASSERT_TRUE(store->Ready(why)) << why;
    leaderboard::LeaderboardService::Config config;
    config.build = gulpo::BuildId::Text();
    config.clock = [] { return kChristmas + 600; };
    config.workerCommand = {GULPO_SERVER_BINARY, "--replay-worker"};
    using Rows = std::function<json(const std::string&)>;
    // The boards read through a running service. The runs below are written with none running:
    // a service would take their stand-in records for pending ones and reject them first.
    auto serving = [&](const std::function<void(const Rows&)>& read) {
        leaderboard::LeaderboardService service(*store, config);
        ASSERT_TRUE(service.Bind(why)) << why;
        std::thread thread([&] { service.Run(); });
        for (int i = 0; i < 400 && !service.Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        httplib::Client client("127.0.0.1", service.port());
        read([&](const std::string& query) {
            auto r = client.Get(("/v1/leaderboard" + query).c_str());
            if (!r || r->status != 200) {
                ADD_FAILURE() << query << ": " << (r ? std::to_string(r->status) + " " + r->body : "no answer");
                return json();
            }
            return json::parse(r->body)["entries"];
        });
        service.Stop();
        thread.join();
    };
    auto row = [](int64_t score, int multiplier, int extraLives) {
        return json{{"rank", 1},         {"name", "Mujo"},         {"score", score},
                    {"player", "a1"},    {"multiplier", multiplier}, {"extraLives", extraLives}};
    };
    serving([&](const Rows& rows) {
        EXPECT_EQ(rows(""), json::array({row(500, 2, 1)}));
        EXPECT_EQ(rows("?around=a1"), json::array({row(500, 2, 1)}));
        EXPECT_EQ(rows("?board=weekly"), json::array({row(400, 2, 1)}));
        EXPECT_EQ(rows("?board=weekly&around=a1"), json::array({row(400, 2, 1)}));
        json day = row(300, 1, 0);
        day["run"] = "0123456789abcdef";
        EXPECT_EQ(rows("?board=daily"), json::array({day})) << "the run its path was kept for";
        EXPECT_EQ(rows("?board=daily&around=a1"), json::array({day}));
    });

    // A new best of all time and of the week names its run; a lower one leaves the row as it was.
    for (const auto& [run, score] : {std::pair{"5e5e5e5e5e5e5e51", 450}, std::pair{"5e5e5e5e5e5e5e52", 600}}) {
        ASSERT_EQ(store->AddRun({run, "a1", "pending", score, "", "{}"}), Storage::AddResult::Added);
        ASSERT_TRUE(store->FinishRun(run, "verified", score, "", 1, 0));
        ASSERT_TRUE(store->AddPeriodScore("weekly", "2026-W52", "a1", score, 1, 0, run));
    }
    EXPECT_TRUE(store->Ready(why)) << "a second start: " << why;
    serving([&](const Rows& rows) {
        EXPECT_EQ(rows("")[0]["run"], "5e5e5e5e5e5e5e52");
        EXPECT_EQ(rows("?board=weekly")[0]["run"], "5e5e5e5e5e5e5e52");
        EXPECT_EQ(rows("?around=a1")[0]["run"], "5e5e5e5e5e5e5e52");
    });
}

// The whole way: a run flown in the game and verified; every board's row names it, the service
// serves its record as it was sent (after a restart too), and that record, played again, ends
// with the board's score.
TEST_P(WatchRunTest, AVerifiedRunsRecordIsServedAsSentAndPlaysToTheBoardsScore) {
    leaderboard::LeaderboardService::Config config;
    config.clock = [] { return kChristmas + 600; };
    ServiceUnderTest s(GetParam(), config);
    ASSERT_TRUE(s.ready);
    const std::string secret(64, '3');
    ASSERT_EQ(s.store->AddPlayer({kWatched, "Gledalac", leaderboard::Credentials::Hash(secret)}),
              Storage::AddResult::Added);
    const std::string token = kWatched + "." + secret;
    json record = FlownOnce();
    ASSERT_EQ(record["player"], kWatched);
    // Sent as a client may write it, spaced and indented: the bytes, not a copy serialised again.
    const std::string id = "77aa77aa77aa77aa";
    const std::string sent = "{ \"id\" : \"" + id + "\",\n" + record.dump(2).substr(1);
    ASSERT_EQ(s.Submit(token, sent)->status, 202);
    json done = s.AwaitRun(token, id);
    ASSERT_EQ(done["status"], "verified") << done.dump();
    const int64_t score = done["score"];

    for (const char* query : {"", "?around=", "?board=alltime", "?board=weekly", "?board=weekly&around="}) {
        std::string q = query;
        if (q.back() == '=') q += kWatched;
        json rows = s.Board(q)["entries"];
        ASSERT_EQ(rows.size(), 1u) << q;
        EXPECT_EQ(rows[0]["run"], id) << q;
        EXPECT_EQ(rows[0]["score"], score) << q;
    }

    auto watch = [&](const std::string& runId) { return s.client->Get("/v1/runs/" + runId + "/record"); };
    std::string served;
    for (int restart = 0; restart < 2; ++restart) {
        auto r = watch(id);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200) << r->body;
        EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
        EXPECT_NE(r->body.find(",\"record\":" + sent + "}"), std::string::npos) << "the record as it was sent";
        json body = json::parse(r->body);
        EXPECT_EQ(body["id"], id);
        EXPECT_EQ(body["player"], kWatched);
        EXPECT_EQ(body["score"], score);
        EXPECT_EQ(body["build"], gulpo::BuildId::Text());
        EXPECT_EQ(body["build"], record["build"]);
        if (restart == 0) served = r->body;
        EXPECT_EQ(r->body, served) << "the same after a restart";
        s.Restart(config);
    }
    EXPECT_EQ(s.store->FindRun(id)->record, sent) << "kept after its verification";

    // Played again here from what was served, as a watching game plays it: the board's score.
    gulpo::RunRecord watched;
    std::string fault;
    ASSERT_TRUE(leaderboard::RecordJson::Parse(json::parse(served)["record"], watched, fault)) << fault;
    TempDir dir;
    TestGame game(dir.str());
    gulpo::RunReplay::Result replay = gulpo::RunReplay::Play(watched, game.sprites, &game.clips, dir.str() + "/w");
    EXPECT_TRUE(replay.reason.empty()) << replay.reason;
    EXPECT_TRUE(replay.ended);
    EXPECT_EQ(replay.score, score);
}

// Only a verified run's record is served; the rest get 404 (a malformed id finds no route), and
// a storage that fails answers 503 as every route does.
TEST_P(WatchRunTest, OnlyAVerifiedRunsRecordIsServedAndAFailingStorageAnswers503) {
    leaderboard::LeaderboardService::Config config;
    config.clock = [] { return kChristmas + 600; };
    ServiceUnderTest s(GetParam(), config, 300);
    ASSERT_TRUE(s.ready);
    const std::string secret(64, '4');
    ASSERT_EQ(s.store->AddPlayer({kWatched, "Gledalac", leaderboard::Credentials::Hash(secret)}),
              Storage::AddResult::Added);
    const std::string token = kWatched + "." + secret;
    json rejected = FlownOnce();
    rejected["id"] = "88bb88bb88bb88b1";
    rejected["start"]["multiplier"] = 7;  // refused as it comes in
    ASSERT_EQ(json::parse(s.Submit(token, rejected.dump())->body)["status"], "rejected");
    json forged = FlownOnce();
    forged["id"] = "88bb88bb88bb88b2";
    forged["end"]["score"] = forged["end"]["score"].get<int>() + 1000;  // refused by its replay
    ASSERT_EQ(s.Submit(token, forged.dump())->status, 202);
    ASSERT_EQ(s.AwaitRun(token, forged["id"])["status"], "rejected");
    // Verified by hand with a record that does not read (no service would have verified it).
    ASSERT_EQ(s.store->AddRun({"88bb88bb88bb88b3", kWatched, "pending", 5, "", "{\"id\": 1}"}),
              Storage::AddResult::Added);
    ASSERT_TRUE(s.store->FinishRun("88bb88bb88bb88b3", "verified", 5, "", 1, 0));
    struct Case {
        const char* what;
        std::string id;
        int status;
        std::string error;  // empty: the library's own answer to no route
    } cases[] = {
        {"a run refused at once", "88bb88bb88bb88b1", 404, "no verified run with that id"},
        {"a run refused by its replay", "88bb88bb88bb88b2", 404, "no verified run with that id"},
        {"a verified run whose record does not read", "88bb88bb88bb88b3", 404, "no verified run with that id"},
        {"an unknown run", "0123456789abcdef0123", 404, "no verified run with that id"},
        {"an id too short", "0123456789abcde", 404, ""},
        {"an id too long", std::string(65, 'a'), 404, ""},
        {"an id not in hex", "0123456789ABCDEF", 404, ""},
        {"an id with a slash", "0123456789abcdef/x", 404, ""},
    };
    for (const Case& c : cases) {
        auto r = s.client->Get("/v1/runs/" + c.id + "/record");
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what;
        if (!c.error.empty()) {
            EXPECT_EQ(json::parse(r->body), (json{{"error", c.error}})) << c.what;
        }
    }
    // A pending run, asked while the service is stopped, so that no replay finishes it first.
    s.Halt();
    ASSERT_EQ(s.store->AddRun({"88bb88bb88bb88b4", kWatched, "pending", 5, "", FlownOnce().dump()}),
              Storage::AddResult::Added);
    leaderboard::DailyTickets noTickets("");
    leaderboard::PeriodBoards boards(*s.store, noTickets, {});
    EXPECT_EQ(boards.Record("88bb88bb88bb88b4").status, 404) << "a pending run";
    EXPECT_EQ(boards.Record("88bb88bb88bb88b3").status, 404);
    s.Start(config);

    auto unavailable = [&](const std::string& how) {
        auto r = s.client->Get("/v1/runs/88bb88bb88bb88b3/record");
        ASSERT_TRUE(r) << how;
        EXPECT_EQ(r->status, 503) << how;
        EXPECT_EQ(r->get_header_value("Retry-After"), "5") << how;
        EXPECT_EQ(json::parse(r->body), (json{{"error", "the storage is not answering; try again soon"}})) << how;
    };
    if (GetParam() == "redis") {
        kill(s.redis->pid, SIGSTOP);
        unavailable("Redis stalled");
        kill(s.redis->pid, SIGCONT);
        kill(s.redis->pid, SIGKILL);
        waitpid(s.redis->pid, nullptr, 0);
        s.redis->pid = -1;
        unavailable("Redis away");
    } else {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open((s.dir.str() + "/board.db").c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "ALTER TABLE runs RENAME TO runs_gone", nullptr, nullptr, nullptr), SQLITE_OK);
        unavailable("the runs table gone");
        ASSERT_EQ(sqlite3_exec(other, "ALTER TABLE runs_gone RENAME TO runs", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
    }
}

INSTANTIATE_TEST_SUITE_P(Storage, WatchRunTest, ::testing::Values("sqlite", "redis"));

}  // namespace
