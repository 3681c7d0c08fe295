#include <gtest/gtest.h>

#include <cstdlib>

#include "Credentials.hpp"
#include "ServerFixture.hpp"
#include "core/Reference.hpp"
#include "core/TheGameManager.hpp"
#include "meta/RunRecorder.hpp"
#include "presentation/UIManager.hpp"

namespace {

using gulpo::test::ServiceUnderTest;
using gulpo::test::TempDir;
using gulpo::test::TestGame;
using nlohmann::json;

// One real run from the headless game with sound (as players play it), as the game would send
// it: weaving through the food, then climbing until the top border burns Gulpo out.
json RecordedRun() {
    TempDir dir;
    TestGame game(dir.str(), gulpo::test::TestSeed(), true);
    game.Frames(1);
    gulpo::TheGameManager::Instance->GulpoExtraLives = 0;
    gulpo::Reference::Instance->UIManager->TapToPlayBtn();
    gulpo::RunRecorder& recorder = *gulpo::RunRecorder::Instance;
    for (int i = 0; i < 200 && !recorder.recording(); ++i) game.Frames(1);
    for (int f = 0; recorder.recording() && f < 20000; ++f) {
        game.scene->input().SetTouchCount(f < 900 ? (f / 41) % 2 : 1);
        game.Frames(1);
    }
    json run = json::parse(recorder.record().ToJson().Dump());
    run["id"] = leaderboard::Credentials::RandomHex(16);
    return run;
}

const json& RecordedOnce() {
    static const json run = RecordedRun();
    return run;
}

class LeaderboardServiceTest : public ::testing::TestWithParam<std::string> {};

TEST_P(LeaderboardServiceTest, ARealRunIsPlayedAgainVerifiedAndRanked) {
    ServiceUnderTest s(GetParam());
    ASSERT_TRUE(s.ready);
    auto health = s.client->Get("/v1/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(json::parse(health->body), (json{{"ok", true}, {"storage", GetParam()}}));

    auto me = s.Register();
    ASSERT_FALSE(me.token.empty());
    EXPECT_FALSE(me.name.empty());
    auto other = s.Register();

    json run = RecordedOnce();
    auto r = s.Submit(me.token, run.dump());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 202);
    EXPECT_EQ(json::parse(r->body), (json{{"id", run["id"]}, {"status", "pending"}}));
    // The same run sent again (a client that did not hear the answer) is the same run.
    auto again = s.Submit(me.token, run.dump());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 202);
    EXPECT_EQ(s.Submit(other.token, run.dump())->status, 409) << "another player's run id";

    json done = s.AwaitRun(me.token, run["id"]);
    EXPECT_EQ(done["status"], "verified") << done.dump();
    EXPECT_EQ(done["score"], run["end"]["score"]);
    json board = s.Board("?limit=5");
    ASSERT_EQ(board["entries"].size(), 1u) << "counted once";
    EXPECT_EQ(board["entries"][0],
              (json{{"rank", 1}, {"name", me.name}, {"score", run["end"]["score"]}, {"player", me.id}}));
    EXPECT_EQ(s.Board("?around=" + me.id + "&limit=10")["entries"], board["entries"]);
    EXPECT_TRUE(s.Board("?around=" + other.id)["entries"].empty()) << "no verified score, no rank";
    EXPECT_EQ(s.client->Get(("/v1/runs/" + run["id"].get<std::string>()).c_str(), s.Auth(other.token))->status, 404);
}

TEST_P(LeaderboardServiceTest, ForgedEditedAndForeignRunsAreRejected) {
    ServiceUnderTest s(GetParam());
    ASSERT_TRUE(s.ready);
    auto me = s.Register();
    json forged = RecordedOnce();
    forged["id"] = "f0f0f0f0f0f0f0f0";
    forged["end"]["score"] = forged["end"]["score"].get<int>() + 1000;
    json edited = RecordedOnce();
    edited["id"] = "e0e0e0e0e0e0e0e0";
    edited["inputs"] = json::array({json::array({1, 1})});  // one touch held from the start
    json reseeded = RecordedOnce();
    reseeded["id"] = "d0d0d0d0d0d0d0d0";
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
    EXPECT_EQ(s.AwaitRun(me.token, "e0e0e0e0e0e0e0e0")["status"], "rejected");
    EXPECT_EQ(s.AwaitRun(me.token, "d0d0d0d0d0d0d0d0")["status"], "rejected");
    EXPECT_EQ(s.AwaitRun(me.token, "c0c0c0c0c0c0c0c0")["reason"], "unknown build");
    EXPECT_EQ(s.AwaitRun(me.token, "b0b0b0b0b0b0b0b0")["reason"], "a score multiplier the shop does not sell");
    EXPECT_TRUE(s.Board("")["entries"].empty());
}

TEST_P(LeaderboardServiceTest, BadRequestsGetTheirAnswers) {
    ServiceUnderTest s(GetParam());
    ASSERT_TRUE(s.ready);
    auto me = s.Register();
    json run = RecordedOnce();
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
             json j = run;
             j["id"] = "a1a1a1a1a1a1a1a1";
             j["start"]["maxHp"] = "thirty";
             return j.dump();
         }(), 400},
        {"oversized", me.token, std::string(leaderboard::LeaderboardService::kMaxBody + 1, ' '), 413},
    };
    for (const Case& c : cases) {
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
    EXPECT_EQ(rename(std::string(20, 'a')), 200);
    EXPECT_EQ(rename(std::string(21, 'a')), 400);
    EXPECT_EQ(rename(""), 400);
    EXPECT_EQ(rename("<script>"), 400);
    EXPECT_EQ(rename("a\nb"), 400);
    EXPECT_EQ(s.client->Patch("/v1/players/me", s.Auth(me.token), "[1]", "application/json")->status, 400);
    EXPECT_EQ(s.client->Patch("/v1/players/me", json{{"name", "x"}}.dump(), "application/json")->status, 401);
}

TEST_P(LeaderboardServiceTest, AFloodIsToldToWait) {
    leaderboard::LeaderboardService::Config config;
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
    EXPECT_EQ(ok + told, 30);
    EXPECT_GE(std::atoi(retry.c_str()), 1);
}

INSTANTIATE_TEST_SUITE_P(Storage, LeaderboardServiceTest, ::testing::Values("sqlite", "redis"));

}  // namespace
