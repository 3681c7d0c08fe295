/*
 * Drives the leaderboard service over HTTP, and its storage directly, with each parameterised test
 * run once on SQLite and once on Redis. Most tests start a ServiceUnderTest, add a player, submit
 * a variant of one recorded game run and wait for the outcome, because a 202 answer comes before
 * the replay is judged. The run is flown once by the headless game and shared by the tests, so
 * each works on a copy and usually gives it a fixed id. Faults come from outside the service:
 * signals to the Redis process, a second SQLite connection holding a lock, or a file that holds
 * replay workers back.
 */
#include <gtest/gtest.h>
#include <hiredis.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <functional>
#include <tuple>

#include "Credentials.hpp"
#include "PlayerNames.hpp"
#include "ServerFixture.hpp"
#include "meta/CloudOneServices.hpp"
#include "meta/RunRecorder.hpp"
#include "meta/RunSeed.hpp"
#include "platform/input/Input.hpp"
#include "presentation/UIManager.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"

namespace {

using gulpo::test::ServiceUnderTest;
using gulpo::test::TempDir;
using gulpo::test::TestGame;
using nlohmann::json;

// The player who flew the recorded run; added to each service's storage with a known token.
const std::string kFlyer = "f1e5f1e5f1e5f1e5f1e5f1e5";

// Goes straight to the store instead of registering, because the recorded run carries this fixed
// id and a registered player would get another. The store receives the hash of the secret, while
// the returned token is the id, a dot and the secret itself. The check is an EXPECT because a
// gtest ASSERT cannot be used in a function that returns a value.
ServiceUnderTest::Player Flyer(ServiceUnderTest& s) {
    const std::string secret(64, '7');
    EXPECT_EQ(s.store->AddPlayer({kFlyer, "Pilot", leaderboard::Credentials::Hash(secret)}),
              leaderboard::Storage::AddResult::Added);
    return {kFlyer, kFlyer + "." + secret, "Pilot"};
}

// The lives used are kept beside the record because they are measured from the game itself, which
// gives the board's extraLives field something independent to be compared with.
struct Flown {
    json record;
    int livesUsed = 0;
};

// One real run of the flyer from the headless game with sound (as players play it), as the game
// would send it: a 2X multiplier and one extra life, weaving through the food, then climbing
// until the top border burns Gulpo out.
Flown RecordedRun() {
    // Declared before the game so that it is destroyed after it, and the directory outlasts the
    // game that was given its path.
    TempDir dir;
    TestGame game(dir.str(), gulpo::test::TestSeed(), true);
    game.Frames(1);
    // Set before the tap that starts play, since a run belongs to its player: the seed follows
    // from the player's id and a nonce, and the service refuses a record handed in by someone
    // else.
    gulpo::CloudOneServices::Instance->localPlayerId = kFlyer;
    gulpo::TheGameManager& gm = *gulpo::TheGameManager::Instance;
    gm.GulpoExtraLives = 1;
    gm.ScoreMultiplier = 2;
    gulpo::Reference::Instance->UIManager->TapToPlayBtn();
    gulpo::RunRecorder& recorder = *gulpo::RunRecorder::Instance;
    // The tap does not have to start the recording at once, so up to 200 frames are allowed for
    // it. The loop below runs only while recording is on, and its limit of 20000 frames ends the
    // flight even if Gulpo survives.
    for (int i = 0; i < 200 && !recorder.recording(); ++i) game.Frames(1);
    for (int f = 0; recorder.recording() && f < 20000; ++f) {
        // Integer division turns the frame number into alternating stretches of 41 frames: frames
        // 0 to 40 give 0 touches, 41 to 81 give 1, 82 to 122 give 0 again. From frame 900 the
        // touch is held for good, which is the climb that ends the run.
        platform::Input::Of(*game.scene).SetTouchCount(f < 900 ? (f / 41) % 2 : 1);
        game.Frames(1);
    }
    // Written out as text and parsed again, so the tests hold the values that a reader of the sent
    // JSON would get.
    json run = json::parse(recorder.record().ToJson().dump());
    run["id"] = leaderboard::Credentials::RandomHex(16);
    // The flight began with one extra life, so what is missing from it was used: 0 left gives 1
    // used. The manager is read here while the game is still alive.
    return {run, 1 - gm.GulpoExtraLives};
}

// The function-local static flies the run on the first call and keeps it for the rest of the
// process, so one flight serves every later test. The reference is const: a test that wants to
// change the record has to copy it first.
const Flown& FlownOnce() {
    static const Flown run = RecordedRun();
    return run;
}
const json& RecordedOnce() {
    return FlownOnce().record;
}

using leaderboard::PlayerNames;

// The parameter is the storage's name. It is passed to ServiceUnderTest, compared with what the
// health route reports, and used to choose how a test reaches behind the service.
class LeaderboardServiceTest : public ::testing::TestWithParam<std::string> {};

TEST_P(LeaderboardServiceTest, ARealRunIsPlayedAgainVerifiedAndRanked) {
    ServiceUnderTest s(GetParam());
    ASSERT_TRUE(s.ready);
    auto health = s.client->Get("/v1/health");
    ASSERT_TRUE(health);
    // Whole objects are compared, so an extra field in the health answer fails the test just as a
    // missing one does.
    EXPECT_EQ(json::parse(health->body), (json{{"ok", true}, {"storage", GetParam()}}));

    auto me = Flyer(s);
    auto other = s.Register();
    ASSERT_FALSE(other.token.empty());
    EXPECT_FALSE(other.name.empty());

    json run = RecordedOnce();
    auto r = s.Submit(me.token, run.dump());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 202);
    EXPECT_EQ(json::parse(r->body), (json{{"id", run["id"]}, {"status", "pending"}}));
    // The same run sent again (a client that did not hear the answer) is the same run.
    auto again = s.Submit(me.token, run.dump());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 202);
    // The id is already held by the first player, so the same body under another token is a
    // conflict and not a repeat.
    EXPECT_EQ(s.Submit(other.token, run.dump())->status, 409) << "another player's run id";

    // The board may be read only after this wait, since the submissions above were answered while
    // the run was still pending.
    json done = s.AwaitRun(me.token, run["id"]);
    EXPECT_EQ(done["status"], "verified") << done.dump();
    EXPECT_EQ(done["score"], run["end"]["score"]);
    json board = s.Board("?limit=5");
    ASSERT_EQ(board["entries"].size(), 1u) << "counted once";
    // The entry shows what the run started with: its multiplier and the extra lives it used.
    ASSERT_GT(FlownOnce().livesUsed, 0);
    EXPECT_EQ(board["entries"][0], (json{{"rank", 1},
                                         {"name", me.name},
                                         {"score", run["end"]["score"]},
                                         {"player", me.id},
                                         {"multiplier", 2},
                                         {"extraLives", FlownOnce().livesUsed},
                                         {"run", run["id"]}}));
    // With a single ranked player the window around that player is the whole board, so both
    // queries must give the same entries.
    EXPECT_EQ(s.Board("?around=" + me.id + "&limit=10")["entries"], board["entries"]);
    EXPECT_TRUE(s.Board("?around=" + other.id)["entries"].empty()) << "no verified score, no rank";
    // Someone else's run gets 404, the same status as a run that does not exist.
    EXPECT_EQ(s.client->Get(("/v1/runs/" + run["id"].get<std::string>()).c_str(), s.Auth(other.token))->status, 404);
}

// Each variant changes one part of the genuine record and takes an id of its own, so that none
// counts as a repeat of another. All five are accepted with 202, and the refusal shows only in the
// outcome that AwaitRun returns.
TEST_P(LeaderboardServiceTest, ForgedEditedAndForeignRunsAreRejected) {
    ServiceUnderTest s(GetParam());
    ASSERT_TRUE(s.ready);
    auto me = Flyer(s);
    json forged = RecordedOnce();
    forged["id"] = "f0f0f0f0f0f0f0f0";
    // The inputs stay genuine, so the replay runs as recorded and arrives at a score 1000 lower
    // than the claimed one.
    forged["end"]["score"] = forged["end"]["score"].get<int>() + 1000;
    json edited = RecordedOnce();
    edited["id"] = "e0e0e0e0e0e0e0e0";
    edited["inputs"] = json::array({json::array({1, 1})});  // one touch held from the start
    json reseeded = RecordedOnce();
    reseeded["id"] = "d0d0d0d0d0d0d0d0";
    // XOR with a nonzero constant changes the seed whatever its value was, so the test cannot land
    // on the original by chance.
    reseeded["seed"] = reseeded["seed"].get<int64_t>() ^ 0x5a5a;
    json foreign = RecordedOnce();
    foreign["id"] = "c0c0c0c0c0c0c0c0";
    foreign["build"] = "gulpo-0.0-0000000000000000";
    json rich = RecordedOnce();
    rich["id"] = "b0b0b0b0b0b0b0b0";
    rich["start"]["multiplier"] = 7;
    for (const json* j : {&forged, &edited, &reseeded, &foreign, &rich})
        ASSERT_EQ(s.Submit(me.token, j->dump())->status, 202);
    EXPECT_EQ(s.AwaitRun(me.token, "f0f0f0f0f0f0f0f0")["reason"], "score does not match the replay");
    // Only the status is checked for the edited and the reseeded run, leaving open which
    // difference the replay meets first.
    EXPECT_EQ(s.AwaitRun(me.token, "e0e0e0e0e0e0e0e0")["status"], "rejected");
    EXPECT_EQ(s.AwaitRun(me.token, "d0d0d0d0d0d0d0d0")["status"], "rejected");
    EXPECT_EQ(s.AwaitRun(me.token, "c0c0c0c0c0c0c0c0")["reason"], "unknown build");
    EXPECT_EQ(s.AwaitRun(me.token, "b0b0b0b0b0b0b0b0")["reason"], "a score multiplier the shop does not sell");
    // Read after the five waits, so an empty board means that none of the judged runs was ranked,
    // not that they were still pending.
    EXPECT_TRUE(s.Board("")["entries"].empty());
}

TEST_P(LeaderboardServiceTest, BadRequestsGetTheirAnswers) {
    ServiceUnderTest s(GetParam());
    ASSERT_TRUE(s.ready);
    auto me = s.Register();
    json run = RecordedOnce();
    // Each case is wrong in one respect, so its status can be traced to it. The wrong secret has a
    // real id and the right length, which leaves the secret itself as the fault, and the oversized
    // body is one byte past kMaxBody, the smallest size that must be refused.
    struct Case {
        const char* what;
        std::string token, body;
        int status;
    } cases[] = {
        {"no token", "", run.dump(), 401},
        {"wrong secret", me.id + "." + std::string(64, 'a'), run.dump(), 401},
        {"not a token", "hello", run.dump(), 401},
        {"malformed JSON", me.token, "{\"id\": ", 400},
        {"no id", me.token, json{{"build", "x"}}.dump(), 400},
        {"a field of the wrong type", me.token, [&] {
             // Built by a lambda called on the spot: a copy of the genuine run in which one number
             // has become a string, so the JSON is well formed and just the type is wrong.
             json j = run;
             j["id"] = "a1a1a1a1a1a1a1a1";
             j["start"]["maxHp"] = "thirty";
             return j.dump();
         }(), 400},
        {"oversized", me.token, std::string(leaderboard::LeaderboardService::kMaxBody + 1, ' '), 413},
    };
    for (const Case& c : cases) {
        // An empty token stands for no Authorization header at all, so that case is posted without
        // going through Submit.
        auto r = c.token.empty() ? s.client->Post("/v1/runs", c.body, "application/json") : s.Submit(c.token, c.body);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what;
    }
    EXPECT_EQ(s.client->Get("/v1/leaderboard?limit=101")->status, 400);
    EXPECT_EQ(s.client->Get("/v1/leaderboard?limit=x")->status, 400);
    EXPECT_EQ(s.client->Get("/v1/leaderboard?around=../x")->status, 400);

    // Names: letters of the language, digits, spaces and _ - . ; 1 to 20 of them.
    auto rename = [&](const std::string& name) {
        return s.client->Patch("/v1/players/me", s.Auth(me.token), json{{"name", name}}.dump(), "application/json")
            ->status;
    };
    EXPECT_EQ(rename("Đuro Čvarak_ž-1.0"), 200);
    // Twenty letters pass and twenty-one fail, which pins the upper limit from both sides; the
    // empty name below does the same for the lower one.
    EXPECT_EQ(rename(std::string(20, 'a')), 200);
    EXPECT_EQ(rename(std::string(21, 'a')), 400);
    EXPECT_EQ(rename(""), 400);
    EXPECT_EQ(rename("<script>"), 400);
    EXPECT_EQ(rename("a\nb"), 400);
    EXPECT_EQ(s.client->Patch("/v1/players/me", s.Auth(me.token), "[1]", "application/json")->status, 400);
    EXPECT_EQ(s.client->Patch("/v1/players/me", json{{"name", "x"}}.dump(), "application/json")->status, 401);

    // Only a token whose player the service does not know says so; the client re-registers on it.
    struct Token {
        std::string header;
        int status;
        std::string error;
    } tokens[] = {
        {"bearer " + me.token, 404, "no such run"},
        {"BEARER  " + me.token, 404, "no such run"},
        {"Bearer " + std::string(24, 'e') + "." + std::string(64, 'a'), 401, "unknown player"},
        {"Bearer " + me.id + "." + std::string(64, 'a'), 401, "a valid token is needed"},
        {"Basic " + me.token, 401, "a valid token is needed"},
        {"Bearer", 401, "a valid token is needed"},
    };
    // No run with this id was submitted, so a 404 shows that the token itself was accepted: the
    // scheme may be in either case and be followed by more than one space. A known id with a wrong
    // secret gets the general answer, while a well-formed token for an id not in the store is told
    // "unknown player".
    for (const Token& t : tokens) {
        auto r = s.client->Get("/v1/runs/0123456789abcdef", {{"Authorization", t.header}});
        ASSERT_TRUE(r) << t.header;
        EXPECT_EQ(r->status, t.status) << t.header;
        EXPECT_EQ(json::parse(r->body), (json{{"error", t.error}})) << t.header;
    }
}

TEST_P(LeaderboardServiceTest, HostileRequestsAreRefusedAndTheServiceLivesOn) {
    ServiceUnderTest s(GetParam());
    ASSERT_TRUE(s.ready);
    auto me = Flyer(s);
    // Health is asked after every request, so a service that went down is pinned on the request
    // that did it and not on the next one in the list.
    for (const gulpo::test::HostileRequest& h : gulpo::test::HostileRequests(me.token, RecordedOnce())) {
        gulpo::test::RawAnswer a = gulpo::test::RawRequest(s.service->port(), h.head, h.body, h.chunkedBytes);
        EXPECT_EQ(a.status, h.status) << h.what << "\n" << a.text.substr(0, 300);
        auto health = s.client->Get("/v1/health");
        ASSERT_TRUE(health) << "no answer after: " << h.what;
        EXPECT_EQ(health->status, 200) << h.what;
    }
    EXPECT_FALSE(s.store->FindRun("dddd0000dddd0000")) << "the deep record was stored";
    // Stored as sent: the bytes of the request, not a copy serialised again.
    json record = RecordedOnce();
    record.erase("id");
    // The dump begins with a brace, which substr(1) drops so that the rest follows the
    // hand-written start. The odd spacing and the line break make the text differ from what the
    // JSON library would write, so a record parsed and serialised again would not equal it.
    std::string sent = "{ \"id\" : \"eeee0000eeee0000\",\n" + record.dump(1).substr(1);
    ASSERT_EQ(s.Submit(me.token, sent)->status, 202);
    std::optional<leaderboard::Storage::Run> stored = s.store->FindRun("eeee0000eeee0000");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->record, sent);
}

TEST_P(LeaderboardServiceTest, AStorageThatFailsAnswers503NeverANoOrAnEmptyBoard) {
    // The last argument is the storage's wait in milliseconds. It is kept short because each route
    // that meets a stalled or locked storage may take that long to answer.
    ServiceUnderTest s(GetParam(), {}, 300);
    ASSERT_TRUE(s.ready);
    auto me = Flyer(s);
    json run = RecordedOnce();
    run["id"] = "5555aaaa5555aaaa";
    struct Route {
        std::string what;
        std::function<httplib::Result()> call;
    };
    // The order matters: the first four routes only read, and the last three, from index 4 on,
    // need to write. The locked-database check starts at index 4, so a route added here has to go
    // in the right group and that index has to follow.
    const std::vector<Route> routes = {
        {"health", [&] { return s.client->Get("/v1/health"); }},
        {"board", [&] { return s.client->Get("/v1/leaderboard"); }},
        {"around", [&] { return s.client->Get(("/v1/leaderboard?around=" + me.id).c_str()); }},
        {"a run", [&] { return s.client->Get("/v1/runs/5555aaaa5555aaaa", s.Auth(me.token)); }},
        {"submission", [&] { return s.Submit(me.token, run.dump()); }},
        {"rename", [&] {
             return s.client->Patch("/v1/players/me", s.Auth(me.token), json{{"name", "Neko"}}.dump(),
                                    "application/json");
         }},
        {"registration", [&] { return s.client->Post("/v1/players", "", "application/json"); }},
    };
    // A failed ASSERT in here leaves the lambda and not the test, so the steps after the call,
    // such as waking Redis or rolling back, still run.
    auto allUnavailable = [&](const std::string& how, size_t from = 0) {
        for (size_t i = from; i < routes.size(); ++i) {
            const Route& r = routes[i];
            auto a = r.call();
            ASSERT_TRUE(a) << how << ": " << r.what;
            EXPECT_EQ(a->status, 503) << how << ": " << r.what << " " << a->body;
            // Parsing without exceptions turns a body that is not JSON into a discarded value,
            // which then fails the comparison below instead of ending the test with a throw.
            json body = json::parse(a->body, nullptr, false);
            EXPECT_EQ(a->get_header_value("Retry-After"), "5") << how << ": " << r.what;
            if (r.what == "health") {
                EXPECT_EQ(body["ok"], false) << how;
                EXPECT_EQ(body["storage"], GetParam()) << how;
                EXPECT_TRUE(body["error"].is_string()) << how;
            } else {
                EXPECT_EQ(body, (json{{"error", "the storage is not answering; try again soon"}})) << how;
            }
        }
    };
    auto healthy = [&] {
        auto a = s.client->Get("/v1/health");
        return a && a->status == 200;
    };
    if (GetParam() == "redis") {
        // A stopped process keeps its sockets open, so requests to it hang until the storage gives
        // up waiting. Killing it further down is a different failure: its connections are closed
        // and new ones are refused. Both have to end in the same 503.
        kill(s.redis->pid, SIGSTOP);
        allUnavailable("Redis stalled");
        kill(s.redis->pid, SIGCONT);
        EXPECT_TRUE(healthy());
        kill(s.redis->pid, SIGKILL);
        // The killed child is reaped here, and its number is then dropped, since the system may
        // give a reaped pid to another process.
        waitpid(s.redis->pid, nullptr, 0);
        s.redis->pid = -1;
        allUnavailable("Redis away");
    } else {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open((s.dir.str() + "/board.db").c_str(), &other), SQLITE_OK);
        // Lets this connection wait its turn if the service happens to hold the database, where
        // the statements below would otherwise fail at once as busy.
        sqlite3_busy_timeout(other, 5000);
        auto exec = [&](const char* sql) { return sqlite3_exec(other, sql, nullptr, nullptr, nullptr); };
        // Another program holds the write lock: what needs to write waits its time, then 503.
        ASSERT_EQ(exec("BEGIN IMMEDIATE"), SQLITE_OK);
        allUnavailable("the database locked", 4);
        ASSERT_EQ(exec("ROLLBACK"), SQLITE_OK);
        // Its tables gone (a botched migration): every route.
        ASSERT_EQ(exec("ALTER TABLE players RENAME TO players_gone; ALTER TABLE runs RENAME TO runs_gone;"
                       "ALTER TABLE best RENAME TO best_gone"),
                  SQLITE_OK);
        allUnavailable("the tables gone");
        ASSERT_EQ(exec("ALTER TABLE players_gone RENAME TO players; ALTER TABLE runs_gone RENAME TO runs;"
                       "ALTER TABLE best_gone RENAME TO best"),
                  SQLITE_OK);
        sqlite3_close(other);
        EXPECT_TRUE(healthy());
        // A 404 takes two things: the token's player is found again, or the answer would be 401,
        // and the submission that was answered 503 left no run behind.
        EXPECT_EQ(s.client->Get("/v1/runs/5555aaaa5555aaaa", s.Auth(me.token))->status, 404) << "known again";
    }
}

TEST_P(LeaderboardServiceTest, ANameIsTrimmedAndHeldByOnePlayerWhateverItsCaseOrMarks) {
    ServiceUnderTest s(GetParam());
    ASSERT_TRUE(s.ready);
    auto a = s.Register(), b = s.Register(), c = s.Register();
    auto rename = [&](const ServiceUnderTest::Player& who, const std::string& name) {
        auto r = s.client->Patch("/v1/players/me", s.Auth(who.token), json{{"name", name}}.dump(), "application/json");
        return std::make_pair(r->status, json::parse(r->body));
    };
    // The surrounding spaces are gone both from the answer here and from the stored name checked
    // next, while capitals and marks stay as the player wrote them.
    EXPECT_EQ(rename(a, "  Đuro Čvarak  ").second, (json{{"id", a.id}, {"name", "Đuro Čvarak"}}));
    EXPECT_EQ(s.store->FindPlayer(a.id)->name, "Đuro Čvarak");
    struct Case {
        std::string name;
        int status;
    } cases[] = {
        {"Đuro Čvarak", 409}, {"đuro čvarak", 409}, {"DURO CVARAK", 409}, {"Duro Cvarak", 409},
        {"  duro ćvarak", 409}, {"Djuro Cvarak", 200},  // đ folds to d, not dj
        {PlayerNames::Folded(c.name), 409},          // a generated name is held too
        {"   ", 400},
    };
    // The cases are played in order, each as a rename of b. The one that succeeds leaves b holding
    // "Djuro Cvarak", which the last check of the test relies on.
    for (const Case& k : cases) {
        auto [status, body] = rename(b, k.name);
        EXPECT_EQ(status, k.status) << k.name;
        if (k.status == 409) {
            EXPECT_EQ(body, (json{{"error", "another player has that name"}})) << k.name;
        }
    }
    // One's own name in other letters is still one's own; a name let go is free.
    EXPECT_EQ(rename(a, "ĐURO ČVARAK").first, 200);
    // Each step frees the name that a later one takes: a moves to "Mujo" and lets go of "duro
    // cvarak", b takes that and lets go of "Djuro Cvarak", and c can then have it. Changing the
    // order would change the expected answers.
    EXPECT_EQ(rename(a, "Mujo").first, 200);
    EXPECT_EQ(rename(b, "duro cvarak").first, 200);
    EXPECT_EQ(rename(c, "MUJO").first, 409);
    EXPECT_EQ(rename(c, "Djuro Cvarak").first, 200) << "b let it go";
}


TEST_P(LeaderboardServiceTest, NamesFromBeforeNamesWereUniqueAreHeldToo) {
    TempDir dir;
    // Declared before the store so that it is destroyed after it: the Redis process and the
    // directory outlive the storage that uses them.
    std::unique_ptr<gulpo::test::RedisProcess> redis;
    std::unique_ptr<leaderboard::Storage> store;
    // Players of an older service, two of them with one name.
    const std::vector<std::pair<std::string, std::string>> old = {{"a1", "Mujo"}, {"b2", "MUJO"}, {"c3", "Haso Đ"}};
    if (GetParam() == "redis") {
        redis = std::make_unique<gulpo::test::RedisProcess>();
        ASSERT_TRUE(redis->up);
        redisContext* c = redisConnect("127.0.0.1", redis->port);
        ASSERT_TRUE(c && !c->err);
        for (const auto& [id, name] : old) {
            // hiredis sends each %s as one argument whatever it contains, so the name with a space
            // in it stays whole.
            freeReplyObject(redisCommand(c, "HSET {gulpo}:player:%s name %s token x", id.c_str(), name.c_str()));
            freeReplyObject(redisCommand(c, "HSET {gulpo}:names %s %s", id.c_str(), name.c_str()));
        }
        redisFree(c);
        store = std::make_unique<leaderboard::RedisStorage>(redis->address());
    } else {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir.str() + "/board.db").c_str(), &db), SQLITE_OK);
        std::string sql = "CREATE TABLE players(id TEXT PRIMARY KEY, name TEXT NOT NULL, token_hash TEXT NOT NULL);";
        for (const auto& [id, name] : old) sql += "INSERT INTO players VALUES('" + id + "', '" + name + "', 'x');";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        store = std::make_unique<leaderboard::SqliteStorage>(dir.str() + "/board.db");
    }
    std::string why;
    // Ready comes before any other call because it has to bring the older data into a state where
    // names are held, two equal ones included.
    ASSERT_TRUE(store->Ready(why)) << why;
    using Add = leaderboard::Storage::AddResult;
    // The older "Haso Đ" and the new "haso d" fold to the same letters, so the name is taken.
    // "Haso" on its own, two lines below, is a different name and free.
    EXPECT_EQ(store->AddPlayer({"d4", "haso d", "x"}), Add::Exists);
    EXPECT_EQ(store->AddPlayer({"e5", "mujo", "x"}), Add::Exists);
    EXPECT_EQ(store->AddPlayer({"f6", "Haso", "x"}), Add::Added);
    EXPECT_EQ(store->SetName("c3", "HASO D"), leaderboard::Storage::NameResult::Set) << "its own";
    EXPECT_EQ(store->SetName("f6", "Haso D"), leaderboard::Storage::NameResult::Taken);
    EXPECT_EQ(store->FindPlayer("b2")->name, "MUJO") << "kept, though shared";
    // Ready runs again over data it has already converted, where two players still share a name,
    // and must accept it.
    EXPECT_TRUE(store->Ready(why)) << "a second start: " << why;
}

TEST_P(LeaderboardServiceTest, AFloodIsToldToWait) {
    leaderboard::LeaderboardService::Config config;
    // Thirty requests are sent against a burst of 10 that refills at 5 a second. The upper bound
    // of 20 served therefore leaves room for ten refilled ones, about two seconds of a slow
    // machine.
    config.requestsPerSecondPerAddress = 5;
    config.requestBurstPerAddress = 10;
    ServiceUnderTest s(GetParam(), config);
    ASSERT_TRUE(s.ready);
    int ok = 0, told = 0;
    std::string retry;
    for (int i = 0; i < 30; ++i) {
        auto r = s.client->Get("/v1/leaderboard");
        ASSERT_TRUE(r);
        if (r->status == 200) ++ok;
        if (r->status == 429) {
            ++told;
            retry = r->get_header_value("Retry-After");
        }
    }
    // The burst is served; past it (a few more may trickle in as the bucket refills) the rest wait.
    EXPECT_GE(ok, 10);
    EXPECT_LE(ok, 20);
    // Every request was either served or told to wait; any other status would leave this sum short
    // of 30.
    EXPECT_EQ(ok + told, 30);
    // A missing header leaves the string empty, which atoi reads as 0, so this also checks that
    // the header was there.
    EXPECT_GE(std::atoi(retry.c_str()), 1);
}

TEST_P(LeaderboardServiceTest, BehindTheFrontEachClientAddressHasItsOwnLimit) {
    leaderboard::LeaderboardService::Config config;
    config.requestsPerSecondPerAddress = 0.1;  // no refill within the test
    config.requestBurstPerAddress = 3;
    // The X-Real-IP header is believed when the connection comes from this address, and the test's
    // own client connects from it.
    config.proxy = "127.0.0.1";
    ServiceUnderTest s(GetParam(), config);
    ASSERT_TRUE(s.ready);
    auto status = [&](const char* client) {
        return s.client->Get("/v1/leaderboard", {{"X-Real-IP", client}})->status;
    };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(status("192.0.2.1"), 200);
    EXPECT_EQ(status("192.0.2.1"), 429);
    EXPECT_EQ(status("192.0.2.2"), 200) << "another client behind the same front";

    // Where the peer is not the front, the header is the client's word and is not taken.
    config.proxy = "192.0.2.99";
    ServiceUnderTest direct(GetParam(), config);
    ASSERT_TRUE(direct.ready);
    // Three different claimed addresses use up one and the same limit, that of the real peer. The
    // fourth request claims yet another address and is refused all the same.
    for (int i = 0; i < 3; ++i) direct.client->Get("/v1/leaderboard", {{"X-Real-IP", "192.0.2." + std::to_string(i)}});
    EXPECT_EQ(direct.client->Get("/v1/leaderboard", {{"X-Real-IP", "192.0.2.50"}})->status, 429);
}

TEST_P(LeaderboardServiceTest, ACopiedRecordIsRefusedAndASpentReplayBudgetIsToldToWait) {
    leaderboard::LeaderboardService::Config config;
    // Any replay spends a player's or an address's hour: one run each.
    config.replayBudget = {1e-6, 1e-6, 0.5, 5e-5};
    config.proxy = "127.0.0.1";
    ServiceUnderTest s(GetParam(), config);
    ASSERT_TRUE(s.ready);
    auto a = s.Register(), b = s.Register();

    // b sends the flyer's record as it is under a run id of its own: refused before any replay,
    // and not charged.
    json copied = RecordedOnce();
    // Only the id is changed: the record still names the flyer as its player, while the token is
    // b's.
    copied["id"] = "c0c0c0c0c0c0c0c0";
    auto r = s.Submit(b.token, copied.dump());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 202);
    // The refusal is already in the answer to the submission, where a run that goes on to be
    // replayed is told "pending".
    EXPECT_EQ(json::parse(r->body)["status"], "rejected");
    EXPECT_EQ(s.AwaitRun(b.token, "c0c0c0c0c0c0c0c0")["reason"], "the record belongs to another player");

    // Records of their own (their seeds; each replay parts from the record at a checkpoint).
    auto own = [](const ServiceUnderTest::Player& p, const std::string& id) {
        // Player and seed have to change together, since the seed is derived from the player's id
        // and the nonce. With just one of them changed, the record would be refused as foreign or
        // inconsistent and no replay would be charged.
        json j = RecordedOnce();
        j["id"] = id;
        j["player"] = p.id;
        j["seed"] = gulpo::RunSeed::Derive(p.id, j["nonce"].get<std::string>());
        return j.dump();
    };
    struct Step {
        const char* what;
        const ServiceUnderTest::Player& who;
        std::string address, id;
        int status;
    } steps[] = {
        {"a's first run", a, "192.0.2.1", "a1a1a1a1a1a1a1a1", 202},
        {"a again from elsewhere: a's hour is spent", a, "192.0.2.2", "a2a2a2a2a2a2a2a2", 429},
        {"b from a's address: its hour is spent", b, "192.0.2.1", "b1b1b1b1b1b1b1b1", 429},
        {"b from the address a was refused at", b, "192.0.2.2", "b2b2b2b2b2b2b2b2", 202},
        {"a's first run sent again is the same run", a, "192.0.2.1", "a1a1a1a1a1a1a1a1", 202},
    };
    for (const Step& k : steps) {
        httplib::Headers h = s.Auth(k.who.token);
        h.emplace("X-Real-IP", k.address);
        auto answer = s.client->Post("/v1/runs", h, own(k.who, k.id), "application/json");
        ASSERT_TRUE(answer) << k.what;
        EXPECT_EQ(answer->status, k.status) << k.what << " " << answer->body;
        if (k.status == 429) {
            int wait = std::atoi(answer->get_header_value("Retry-After").c_str());
            // The wait must be a usable number of seconds, within the hour over which the budget
            // is counted; a missing header would read as 0 and fail.
            EXPECT_GE(wait, 1) << k.what;
            EXPECT_LE(wait, 3600) << k.what;
            EXPECT_FALSE(s.store->FindRun(k.id)) << k.what << ": a refused run is not kept";
        }
    }
}

TEST_P(LeaderboardServiceTest, ARunLeftPendingIsPlayedAfterARestartAndChargedToItsPlayer) {
    leaderboard::LeaderboardService::Config config;
    config.replayBudget = {1e-6, 1e-6, 0.5, 5e-5};
    ServiceUnderTest s(GetParam(), config);
    ASSERT_TRUE(s.ready);
    auto me = Flyer(s);
    json run = RecordedOnce();
    run["id"] = "7e577e577e577e57";
    // Left pending by a service that stopped before it played it.
    ASSERT_TRUE(s.client->Get("/v1/health"));  // serving, so that it can be stopped
    // Stops the service but leaves the store usable, so the run can be added as pending with no
    // worker there to take it. Start then brings up a service over the same data.
    s.Halt();
    ASSERT_EQ(s.store->AddRun({"7e577e577e577e57", me.id, "pending", run["end"]["score"].get<int64_t>(), "", run.dump()}),
              leaderboard::Storage::AddResult::Added);
    s.Start(config);
    ASSERT_TRUE(s.ready);
    EXPECT_EQ(s.AwaitRun(me.token, "7e577e577e577e57")["status"], "verified");
    // The new process charged that replay to the player, whose hour it spends.
    run["id"] = "7e587e587e587e58";
    EXPECT_EQ(s.Submit(me.token, run.dump())->status, 429);
}

TEST_P(LeaderboardServiceTest, ABestKeepsTheAdvantageItsRunStartedWithAndOldBestsShowNone) {
    TempDir dir;
    std::unique_ptr<gulpo::test::RedisProcess> redis;
    std::unique_ptr<leaderboard::Storage> store;
    // A player of an older service with a best score of 500, kept without an advantage.
    if (GetParam() == "redis") {
        redis = std::make_unique<gulpo::test::RedisProcess>();
        ASSERT_TRUE(redis->up);
        redisContext* c = redisConnect("127.0.0.1", redis->port);
        ASSERT_TRUE(c && !c->err);
        for (const char* cmd : {"HSET {gulpo}:player:a1 name Mujo token x", "HSET {gulpo}:names a1 Mujo",
                                "ZADD {gulpo}:board 500 a1"})
            freeReplyObject(redisCommand(c, cmd));
        redisFree(c);
        store = std::make_unique<leaderboard::RedisStorage>(redis->address());
    } else {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir.str() + "/board.db").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE players(id TEXT PRIMARY KEY, name TEXT NOT NULL, token_hash TEXT NOT NULL);"
                               "CREATE TABLE best(player TEXT PRIMARY KEY, score INTEGER NOT NULL);"
                               "INSERT INTO players VALUES('a1', 'Mujo', 'x'); INSERT INTO best VALUES('a1', 500);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        store = std::make_unique<leaderboard::SqliteStorage>(dir.str() + "/board.db");
    }
    std::string why;
    ASSERT_TRUE(store->Ready(why)) << why;
    // Reads the best through both queries and requires them to agree on the advantage. If either
    // does not return exactly one row, the result is an empty vector, which avoids indexing past
    // the end and matches none of the expected values.
    auto best = [&] {
        std::vector<leaderboard::Storage::Entry> top, around;
        EXPECT_TRUE(store->Top(5, top));
        EXPECT_TRUE(store->Around("a1", 5, around));
        EXPECT_EQ(top.size(), 1u);
        EXPECT_EQ(around.size(), 1u);
        if (top.size() != 1 || around.size() != 1) return std::vector<int64_t>{};
        EXPECT_EQ(std::tie(top[0].multiplier, top[0].extraLives), std::tie(around[0].multiplier, around[0].extraLives));
        return std::vector<int64_t>{top[0].score, top[0].multiplier, top[0].extraLives};
    };
    // The old score is kept, and an advantage that was not recorded reads as multiplier 1 and no
    // extra lives.
    EXPECT_EQ(best(), (std::vector<int64_t>{500, 1, 0}));
    // Runs finished in turn; only one that raises the best brings its advantage along.
    struct Finish {
        const char* what;
        std::string status;
        int64_t score;
        int multiplier, extraLives;
        std::vector<int64_t> best;
    } finishes[] = {
        {"a higher score", "verified", 600, 3, 2, {600, 3, 2}},
        {"a lower one", "verified", 550, 5, 0, {600, 3, 2}},
        {"an equal one", "verified", 600, 5, 0, {600, 3, 2}},
        {"a rejected higher one", "rejected", 900, 5, 9, {600, 3, 2}},
        {"a higher one again", "verified", 601, 1, 0, {601, 1, 0}},
    };
    int n = 0;
    // Every run goes in as pending and is then finished, all for the one player. 600 beats 500 and
    // brings 3 and 2 along; 550, a second 600 and a rejected 900 leave that alone, so a tie does
    // not replace. 601 then replaces it, although its own advantage is smaller.
    for (const Finish& f : finishes) {
        std::string id = "run" + std::to_string(n++);
        ASSERT_EQ(store->AddRun({id, "a1", "pending", f.score, "", "{}"}), leaderboard::Storage::AddResult::Added);
        ASSERT_TRUE(store->FinishRun(id, f.status, f.score, "", f.multiplier, f.extraLives)) << f.what;
        EXPECT_EQ(best(), f.best) << f.what;
    }
    EXPECT_TRUE(store->Ready(why)) << "a second start: " << why;
    EXPECT_EQ(best(), (std::vector<int64_t>{601, 1, 0}));
}

// The window around a player is the top board's rows from its place, with ties (ordered by id) on
// score-bucket boundaries, for every player and window size, before and after bests rise.
TEST_P(LeaderboardServiceTest, AroundIsTheWindowOfTheTopBoardWhateverTheTiesAndThePlace) {
    ServiceUnderTest s(GetParam());
    ASSERT_TRUE(s.ready);
    // The runs are finished here by hand: no replay of the service may take one first.
    s.Halt();
    leaderboard::Storage& store = *s.store;
    // Pairs on either side of a power of two, such as 15 and 16 or 4095 and 4096, catch an
    // ordering that goes wrong where a score passes into the next bucket; the values near 2^40
    // show that scores wider than 32 bits are kept whole.
    const int64_t scores[] = {0, 15, 16, 255, 256, 4095, 4096, 65536, int64_t(1) << 40, (int64_t(1) << 40) + 15};
    std::map<std::string, int64_t> best;
    int runs = 0;
    auto finish = [&](const std::string& id, int64_t score) {
        std::string run = "r" + std::to_string(runs++);
        ASSERT_EQ(store.AddRun({run, id, "pending", score, "", "{}"}), leaderboard::Storage::AddResult::Added);
        ASSERT_TRUE(store.FinishRun(run, "verified", score, "", 1, 0));
        // The map is the test's own model of the board. Taking the maximum means that a lower
        // score leaves the expected order as it was, and a first score of 0 still makes an entry.
        best[id] = std::max(best[id], score);
    };
    // Ids not in the order they join, four players on each score.
    for (int i = 0; i < 40; ++i) {
        char id[25];
        // 37 is odd and so shares no factor with 64, which makes the ids of all 40 players
        // distinct while scattering them: 0, 1 and 2 give 0, 0x25 and 0x0a. The 24 digits and the
        // terminating zero fill the buffer exactly.
        std::snprintf(id, sizeof id, "%024x", (i * 37) % 64);
        ASSERT_EQ(store.AddPlayer({id, "Igrac " + std::to_string(i), "x"}), leaderboard::Storage::AddResult::Added);
        finish(id, scores[i % 10]);
    }
    // Has a name and no run, for the check that a player without a score gets no window.
    ASSERT_EQ(store.AddPlayer({std::string(24, 'f'), "Bez rezultata", "x"}), leaderboard::Storage::AddResult::Added);
    auto check = [&](const std::string& when) {
        std::vector<std::pair<int64_t, std::string>> order;
        for (const auto& [id, score] : best) order.emplace_back(score, id);
        // Sorting through reverse iterators leaves the largest pair first: highest score, then
        // highest id among equal scores. The ids all have the same length, so comparing them as
        // text is enough.
        std::sort(order.rbegin(), order.rend());
        std::vector<leaderboard::Storage::Entry> top;
        ASSERT_TRUE(store.Top(100, top));
        ASSERT_EQ(top.size(), order.size()) << when;
        // Ranks are row numbers, so players with equal scores still get different ones.
        for (size_t i = 0; i < top.size(); ++i)
            ASSERT_EQ(std::tie(top[i].rank, top[i].score, top[i].player),
                      std::make_tuple(int64_t(i + 1), order[i].first, order[i].second))
                << when << ": row " << i;
        const int64_t n = int64_t(top.size());
        for (int64_t at = 0; at < n; ++at)
            for (int limit : {1, 2, 5, 10, 39, 40, 100}) {
                std::vector<leaderboard::Storage::Entry> around;
                ASSERT_TRUE(store.Around(top[size_t(at)].player, limit, around));
                // The player sits in the middle, with the extra row of an even limit below, and
                // the window is pushed back inside the board at its ends. With 40 rows and limit
                // 5, index 20 gives rows 18 to 22, and index 39 gives 35 to 39 instead of running
                // past the end. With limit 100, n - limit is negative, so the window starts at 0
                // and covers the board.
                int64_t from = std::max<int64_t>(0, std::min<int64_t>(at - (limit - 1) / 2, n - limit));
                int64_t to = std::min<int64_t>(n, from + limit);
                ASSERT_EQ(int64_t(around.size()), to - from) << when << ": rank " << at + 1 << ", limit " << limit;
                for (int64_t i = from; i < to; ++i) {
                    const auto& got = around[size_t(i - from)];
                    const auto& want = top[size_t(i)];
                    ASSERT_EQ(std::tie(got.rank, got.player, got.score, got.name),
                              std::tie(want.rank, want.player, want.score, want.name))
                        << when << ": rank " << at + 1 << ", limit " << limit;
                }
            }
        // Through the service too, at the top, the middle and the bottom.
        s.Start({});
        json all = s.Board("?limit=100");
        for (int64_t at : {int64_t(0), n / 2, n - 1}) {
            json want = json::array();
            // The same window for limit 10, where (10 - 1) / 2 is 4. Taking ten rows from here is
            // within bounds because the board has 40.
            int64_t from = std::max<int64_t>(0, std::min<int64_t>(at - 4, n - 10));
            for (int64_t i = from; i < from + 10; ++i) want.push_back(all["entries"][size_t(i)]);
            EXPECT_EQ(s.Board("?limit=10&around=" + top[size_t(at)].player)["entries"], want) << when;
        }
        s.Halt();
        std::vector<leaderboard::Storage::Entry> none;
        // No score is an answer and not a failure: the call succeeds with an empty list.
        EXPECT_TRUE(store.Around(std::string(24, 'f'), 10, none));
        EXPECT_TRUE(none.empty()) << when;
    };
    check("as filled");
    if (GetParam() == "redis") {
        // A Redis that lost its scripts (restarted, flushed) is sent the board's script again.
        redisContext* c = redisConnect("127.0.0.1", s.redis->port);
        ASSERT_TRUE(c && !c->err);
        // Empties the script cache and leaves the data alone, so the board checked next is the
        // same one.
        freeReplyObject(redisCommand(c, "SCRIPT FLUSH"));
        redisFree(c);
    }
    // Bests rise into ties, past bucket boundaries and to the top; a lower score changes nothing.
    const std::pair<int, int64_t> raises[] = {{3, 16}, {7, 4096}, {12, 65535}, {20, (int64_t(1) << 40) + 16}, {25, 0}};
    // Player 12 goes from 16 to 65535, and player 20 from 0 to one above the previous top. Players
    // 3, 7 and 25 already have 255, 65536 and 4095, so the scores given to them are lower and
    // their places stay.
    for (const auto& [i, score] : raises) {
        char id[25];
        std::snprintf(id, sizeof id, "%024x", (i * 37) % 64);
        finish(id, score);
    }
    check("after bests rose");
}

// Reads take their own connections: a write waiting for another program's lock holds none of them.
TEST(SqliteStorageTest, ReadsAnswerWhileAWriteWaitsForTheLock) {
    TempDir dir;
    const std::string path = dir.str() + "/board.db";
    leaderboard::SqliteStorage store(path, 20000, 2);
    std::string why;
    ASSERT_TRUE(store.Ready(why)) << why;
    ASSERT_EQ(store.AddPlayer({"a1", "Mujo", "x"}), leaderboard::Storage::AddResult::Added);
    ASSERT_EQ(store.AddPlayer({"b2", "Suljo", "x"}), leaderboard::Storage::AddResult::Added);
    // The first run is finished so that a1 is on the board for the reads. The second stays
    // pending, and finishing it is the write that will have to wait.
    ASSERT_EQ(store.AddRun({"run1", "a1", "pending", 10, "", "{}"}), leaderboard::Storage::AddResult::Added);
    ASSERT_TRUE(store.FinishRun("run1", "verified", 10, "", 1, 0));
    ASSERT_EQ(store.AddRun({"run2", "b2", "pending", 20, "", "{}"}), leaderboard::Storage::AddResult::Added);

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Atomic because this thread polls it while the writer runs. The plain `finished` needs no
    // such care, since it is read only after join, which orders the writer's store before the
    // read.
    std::atomic<bool> started{false};
    bool finished = false;
    std::thread writer([&] {
        started = true;
        finished = store.FinishRun("run2", "verified", 20, "", 1, 0);
    });
    while (!started) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // into its wait for the lock, most likely
    // Had these waited for the writer, it would wait out its 20 s and fail.
    std::vector<leaderboard::Storage::Entry> top, around;
    EXPECT_TRUE(store.FindPlayer("b2"));
    // Still pending: the read sees the state before the write that is waiting, and the board below
    // accordingly has one entry.
    EXPECT_EQ(store.FindRun("run2")->status, "pending");
    EXPECT_TRUE(store.Top(10, top));
    EXPECT_TRUE(store.Around("a1", 10, around));
    EXPECT_EQ(top.size(), 1u);
    EXPECT_EQ(around.size(), 1u);
    // The lock has to be released before the join, or this thread would wait for a writer that is
    // itself waiting for the lock.
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    writer.join();
    sqlite3_close(other);
    EXPECT_TRUE(finished) << "the write got the lock once it was let go";
    EXPECT_TRUE(store.Top(10, top));
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].player, "b2");
}


}  // namespace

namespace {

// Replays that wait at a gate: each child marks its start in `dir` (started.PID), waits for the
// file `open`, plays the run with the real worker, then marks its end (done.PID).
struct GatedReplays {
    TempDir dir;
    std::vector<std::string> Command() const {
        // After the script, sh takes the next arguments as $0 and $1, here the directory and the
        // server binary. $$ is the shell's own pid, so each child leaves marks of its own, and the
        // worker inherits the shell's input and output. The done mark follows however the worker
        // ended.
        return {"/bin/sh", "-c",
                "touch \"$0/started.$$\"; while [ ! -e \"$0/open\" ]; do sleep 0.05; done; "
                "\"$1\" --replay-worker; touch \"$0/done.$$\"",
                dir.str(), GULPO_SERVER_BINARY};
    }
    size_t Count(const std::string& prefix) const {
        size_t n = 0;
        // rfind with position 0 can match only at the start of the name, which makes it a prefix
        // test, so the `open` file is not counted among the marks.
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.path().filename().string().rfind(prefix, 0) == 0) ++n;
        return n;
    }
    // Waits (at most 60 s) until `n` children have reached the mark.
    bool Await(const std::string& prefix, size_t n) const {
        for (int i = 0; i < 1200 && Count(prefix) < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Counted afresh after the loop, so a mark that appeared during the last sleep still
        // counts.
        return Count(prefix) >= n;
    }
    // The file is not removed again, so children started later go straight through the gate.
    void Open() const { gulpo::test::WriteFile(dir.path() / "open", ""); }
};

json RunWithId(const std::string& id) {
    json j = RecordedOnce();
    j["id"] = id;
    return j;
}

TEST_P(LeaderboardServiceTest, ARunToldTheQueueIsFullIsNotKeptAndIsTakenWhenSentAgain) {
    // Declared before the service so that its directory is still there when the service and its
    // workers end.
    GatedReplays gate;
    leaderboard::LeaderboardService::Config config;
    config.verifyThreads = 1;
    config.queueLimit = 1;
    config.workerCommand = gate.Command();
    ServiceUnderTest s(GetParam(), config);
    ASSERT_TRUE(s.ready);
    auto me = Flyer(s);
    // One run being played (held at the gate); SQLite queues one more, Redis counts the one held.
    ASSERT_EQ(s.Submit(me.token, RunWithId("1111000011110000").dump())->status, 202);
    // Without this wait the first run might still be in the queue and not with the worker, and how
    // many more fit would depend on timing.
    ASSERT_TRUE(gate.Await("started", 1));
    std::vector<std::string> taken{"1111000011110000"};
    std::string refused;
    // How many runs fit before a refusal differs between the storages, so up to three are tried
    // and the first 503 ends the loop. Those accepted on the way are remembered, since they must
    // be verified as well.
    for (int i = 0; i < 3 && refused.empty(); ++i) {
        std::string id = "222200002222000" + std::to_string(i);
        auto r = s.Submit(me.token, RunWithId(id).dump());
        ASSERT_TRUE(r);
        if (r->status == 202) taken.push_back(id);
        if (r->status != 503) continue;
        refused = id;
        EXPECT_EQ(r->get_header_value("Retry-After"), "5");
        EXPECT_EQ(json::parse(r->body)["error"], "the verification queue is full");
    }
    ASSERT_FALSE(refused.empty());
    EXPECT_FALSE(s.store->FindRun(refused)) << "a refused run is not kept as pending";

    gate.Open();
    // Waiting for every accepted run also empties the queue, which makes room for the refused one
    // to be sent again.
    for (const std::string& id : taken) EXPECT_EQ(s.AwaitRun(me.token, id)["status"], "verified") << id;
    // The client sends it again, as its outbox does.
    ASSERT_EQ(s.Submit(me.token, RunWithId(refused).dump())->status, 202);
    EXPECT_EQ(s.AwaitRun(me.token, refused)["status"], "verified");
}

TEST_P(LeaderboardServiceTest, PendingRunsBeyondTheQueueAreAllPlayedAfterARestart) {
    leaderboard::LeaderboardService::Config config;
    config.verifyThreads = 1;
    config.queueLimit = 2;
    ServiceUnderTest s(GetParam(), config);
    ASSERT_TRUE(s.ready);
    auto me = Flyer(s);
    // Left pending by a service that stopped: three times what its successor's queue holds.
    ASSERT_TRUE(s.client->Get("/v1/health"));  // serving, so that it can be stopped
    s.Halt();
    std::vector<std::string> ids;
    for (int i = 0; i < 6; ++i) {
        ids.push_back("9999000099990" + std::to_string(100 + i));
        json run = RunWithId(ids.back());
        // Written straight to the store, so the queue limit of 2 does not apply and all six are
        // waiting when the service starts. A start that took up only one queueful would leave the
        // other four pending.
        ASSERT_EQ(s.store->AddRun({ids.back(), me.id, "pending", run["end"]["score"].get<int64_t>(), "", run.dump()}),
                  leaderboard::Storage::AddResult::Added);
    }
    s.Start(config);
    ASSERT_TRUE(s.ready);
    for (const std::string& id : ids) EXPECT_EQ(s.AwaitRun(me.token, id)["status"], "verified") << id;
}

TEST_P(LeaderboardServiceTest, AnOutcomeTheStorageCouldNotTakeIsStoredOnceItCan) {
    GatedReplays gate;
    leaderboard::LeaderboardService::Config config;
    config.verifyThreads = 1;
    config.workerCommand = gate.Command();
    ServiceUnderTest s(GetParam(), config, 200);
    ASSERT_TRUE(s.ready);
    auto me = Flyer(s);
    ASSERT_EQ(s.Submit(me.token, RunWithId("4444000044440000").dump())->status, 202);
    ASSERT_TRUE(gate.Await("started", 1));
    // The storage does not answer while the replay ends and its outcome is stored: another
    // program holds SQLite's write lock, or Redis is stalled.
    sqlite3* other = nullptr;
    if (GetParam() == "redis") {
        kill(s.redis->pid, SIGSTOP);
    } else {
        ASSERT_EQ(sqlite3_open((s.dir.str() + "/board.db").c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    gate.Open();
    // The mark shows that the worker has ended, after which the service tries to store the outcome
    // in a storage that does not answer.
    ASSERT_TRUE(gate.Await("done", 1));
    // Past the storage's wait (200 ms) the outcome was refused.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (GetParam() == "redis") {
        kill(s.redis->pid, SIGCONT);
    } else {
        // SQLite can still be read while another connection holds the write lock, so here the test
        // can confirm that the outcome is not stored yet.
        EXPECT_EQ(s.store->FindRun("4444000044440000")->status, "pending");
        ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
    }
    EXPECT_EQ(s.AwaitRun(me.token, "4444000044440000")["status"], "verified");
    EXPECT_EQ(s.Board("?limit=5")["entries"].size(), 1u);
    // One start mark means one replay: the verdict stored after the recovery is the one reached
    // before it.
    EXPECT_EQ(gate.Count("started"), 1u) << "stored, not played again";
}

}  // namespace

// Tests that reach behind the service compare the name with "redis" and treat any other value as
// SQLite, so a third storage would need a branch in each of them.
INSTANTIATE_TEST_SUITE_P(Storage, LeaderboardServiceTest, ::testing::Values("sqlite", "redis"));

namespace {

// Runs on Redis alone, as the storage that separate processes share over a connection, with the
// counts expected to live there and not in each service.
TEST(SharedLimitsTest, ProcessesOnOneRedisCountOneLimitPerClient) {
    leaderboard::LeaderboardService::Config config;
    config.requestsPerSecondPerAddress = 0.1;  // no refill within the test
    config.requestBurstPerAddress = 3;
    config.proxy = "127.0.0.1";
    ServiceUnderTest s("redis", config);
    ASSERT_TRUE(s.ready);
    // A second service on the same Redis, as a second process behind the balancer would be.
    config.build = gulpo::BuildId::Text();
    config.workerCommand = {GULPO_SERVER_BINARY, "--replay-worker"};
    leaderboard::LeaderboardService second(*s.store, config);
    std::string why;
    ASSERT_TRUE(second.Bind(why)) << why;
    // Run occupies its thread until Stop is called, so the port is bound beforehand and any
    // failure to bind is reported on the test's own thread.
    std::thread serving([&] { second.Run(); });
    httplib::Client other("127.0.0.1", second.port());
    auto status = [](httplib::Client& c, const char* client) {
        auto r = c.Get("/v1/leaderboard", {{"X-Real-IP", client}});
        // No answer becomes 0, which fails as a wrong status instead of dereferencing an empty
        // result.
        return r ? r->status : 0;
    };
    // Three requests, two at the first service and one at the second, use up the burst of 3. The
    // fourth is refused at the second service, which has itself served just one, and the fifth at
    // the first.
    EXPECT_EQ(status(*s.client, "192.0.2.1"), 200);
    EXPECT_EQ(status(other, "192.0.2.1"), 200);
    EXPECT_EQ(status(*s.client, "192.0.2.1"), 200);
    EXPECT_EQ(status(other, "192.0.2.1"), 429) << "the burst is spent across both";
    EXPECT_EQ(status(*s.client, "192.0.2.1"), 429);
    EXPECT_EQ(status(other, "192.0.2.2"), 200) << "another client";
    // Stop comes before join, since Run would otherwise not return, and both come before the
    // service goes out of scope.
    second.Stop();
    serving.join();
}

TEST(SharedLimitsTest, ProcessesOnOneRedisShareOneReplayBudget) {
    leaderboard::LeaderboardService::Config config;
    config.replayBudget = {1e-6, 1e-6, 0.5, 5e-5};  // one run a player's or an address's hour
    config.proxy = "127.0.0.1";
    ServiceUnderTest s("redis", config);
    ASSERT_TRUE(s.ready);
    config.build = gulpo::BuildId::Text();
    config.workerCommand = {GULPO_SERVER_BINARY, "--replay-worker"};
    leaderboard::LeaderboardService second(*s.store, config);
    std::string why;
    ASSERT_TRUE(second.Bind(why)) << why;
    std::thread serving([&] { second.Run(); });
    httplib::Client other("127.0.0.1", second.port());
    auto a = s.Register(), b = s.Register();
    auto own = [](const ServiceUnderTest::Player& p, const std::string& id) {
        json j = RecordedOnce();
        j["id"] = id;
        j["player"] = p.id;
        j["seed"] = gulpo::RunSeed::Derive(p.id, j["nonce"].get<std::string>());
        return j.dump();
    };
    auto submit = [&](httplib::Client& c, const ServiceUnderTest::Player& p, const char* address, const char* id) {
        // The forwarded address is honoured because both services were configured with the
        // loopback address as their proxy.
        auto r = c.Post("/v1/runs", {{"Authorization", "Bearer " + p.token}, {"X-Real-IP", address}}, own(p, id),
                        "application/json");
        return r ? r->status : 0;
    };
    EXPECT_EQ(submit(*s.client, a, "192.0.2.1", "a1a1a1a1a1a1a1a1"), 202);
    EXPECT_EQ(submit(other, a, "192.0.2.2", "a2a2a2a2a2a2a2a2"), 429) << "a's hour, spent at the other process";
    EXPECT_EQ(submit(other, b, "192.0.2.1", "b1b1b1b1b1b1b1b1"), 429) << "the address's hour, spent there too";
    EXPECT_EQ(submit(other, b, "192.0.2.3", "b2b2b2b2b2b2b2b2"), 202);
    second.Stop();
    serving.join();
}

}  // namespace
