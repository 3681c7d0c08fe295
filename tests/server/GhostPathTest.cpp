/*
 * Tests the path of a run, its sampled positions and looks from which a ghost is shown, at three
 * levels: the text encoding alone, the storage that keeps paths beside runs, and a whole daily run
 * flown in the game, submitted, verified and served. The storage and whole-run tests are repeated
 * for sqlite and redis. The whole-run test notes the player's position while flying and holds the
 * served path against it, against a local replay and against what the game's client fetches.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>

#include "Credentials.hpp"
#include "DailyFixture.hpp"
#include "DailyTickets.hpp"
#include "ServerFixture.hpp"
#include "meta/CloudOneServices.hpp"
#include "meta/DailyChallenge.hpp"
#include "meta/GhostPath.hpp"
#include "meta/RunRecorder.hpp"
#include "platform/core/LocalClock.hpp"
#include "platform/input/Input.hpp"
#include "platform/services/Leaderboard.hpp"
#include "platform/ui/UIButton.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/UIManager.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"
#include "wiring/RunReplay.hpp"
#include "wiring/ui/UiNames.hpp"

namespace {

using gulpo::GhostPath;
using gulpo::test::ServiceUnderTest;
using gulpo::test::TempDir;
using gulpo::test::TestGame;
using leaderboard::Storage;
using nlohmann::json;

constexpr int64_t kChristmas = 1798156800;  // 2026-12-25 00:00 UTC
// The player's id, which is also the part of its token before the dot.
const std::string kFlyer = "90509050905090509050";

// A path through a whole flight's range: a run at top speed with the height swinging border to
// border, a look change, and a jump back to the start (a revive).
GhostPath LongPath(uint32_t frames) {
    GhostPath p;
    float x = 0, speed = 5;
    // The last frame is included, so 36000 frames at a step of 15 give 2401 samples.
    for (uint32_t f = 0; f <= frames; f += GhostPath::kStep) {
        // Each sample adds 1.62 to the speed, so it reaches the cap of 35 at the 19th sample,
        // frame 270. Nearly the whole path is then at its widest spacing, 8.75 a sample.
        speed = std::min(35.0f, speed + 0.0018f * GhostPath::kStep * 60);
        x += speed * GhostPath::kStep / 60.0f;
        // Met only if half of frames is a multiple of the step, as 18000 is; otherwise the path
        // has no jump back.
        if (f == frames / 2) x = -3;
        float y = 4.5f * std::sin(float(f) / 97.0f);
        p.Add(f, x, y, f < frames / 3 ? "gulpo" : "audi");
    }
    return p;
}

TEST(GhostPathCodecTest, APathComesBackAsItWentAndATenMinuteRunTakesAtMost8kB) {
    GhostPath p = LongPath(10 * 60 * 60);
    std::string text = p.Encode();
    RecordProperty("bytes", int(text.size()));
    EXPECT_LE(text.size(), 8u * 1024) << "a ten-minute run at top speed";
    GhostPath back;
    ASSERT_TRUE(back.Decode(text));
    ASSERT_EQ(back.size(), p.size());
    for (size_t i = 0; i < p.size(); ++i) {
        // Compared exactly: the text may lose nothing of what the path already holds.
        ASSERT_EQ(back.at(i).x, p.at(i).x) << i;
        ASSERT_EQ(back.at(i).y, p.at(i).y) << i;
        // Each index is looked up in its own path's table, so it is the look names that must
        // agree.
        ASSERT_EQ(back.looks()[back.at(i).look], p.looks()[p.at(i).look]) << i;
    }
    // Between samples the ghost goes straight from one to the next; past the end there is none.
    float x = 0, y = 0;
    uint8_t look = 0;
    // Five frames past sample 1 is a third of the way to sample 2, since the step is 15.
    ASSERT_TRUE(back.PositionAt(GhostPath::kStep + 5, x, y, look));
    EXPECT_NEAR(x, back.X(1) + (back.X(2) - back.X(1)) / 3, 1e-4);
    // The first frame a full step past the last sample: 2401 * 15 = 36015, where the last sample
    // is at 36000.
    EXPECT_FALSE(back.PositionAt(uint32_t(back.size()) * GhostPath::kStep, x, y, look));

    // Texts that must be refused, among them an empty one, one that is not an object and one with
    // a step of 10 instead of 15.
    const char* bad[] = {"", "[]", "{\"step\":10,\"looks\":[],\"changes\":[],\"xy\":\"\"}",
                         "{\"step\":15,\"looks\":[],\"changes\":[],\"xy\":\"AAA\"}",
                         "{\"step\":15,\"looks\":[],\"changes\":[],\"xy\":\"//////8=\"}",
                         "{\"step\":15,\"looks\":[\"a\"],\"changes\":[[0,1]],\"xy\":\"AAA=\"}",
                         "{\"step\":15,\"looks\":[\"a\"],\"changes\":[[5,0]],\"xy\":\"AAA=\"}"};
    for (const char* t : bad) {
        EXPECT_FALSE(back.Decode(t)) << t;
        // A refused text must also empty the path: when the first one is tried, back still holds
        // the long path.
        EXPECT_EQ(back.size(), 0u);
    }
}

class GhostPathStorageTest : public ::testing::TestWithParam<std::string> {};

// Kept beside the run; a day's run of a player is the one with the higher score.
TEST_P(GhostPathStorageTest, APathIsKeptWithItsRunAndTheDaysBestRunIsNamed) {
    ServiceUnderTest s(GetParam());
    ASSERT_TRUE(s.ready);
    ASSERT_TRUE(s.client->Get("/v1/health"));
    Storage& st = *s.store;
    // The second player never gets a run, which shows what the day's list gives for such a player.
    for (const char* id : {"aa01", "aa02"}) ASSERT_EQ(st.AddPlayer({id, id, "h"}), Storage::AddResult::Added);
    for (const char* run : {"r1", "r2", "r3", "r4"})
        ASSERT_EQ(st.AddRun({run, "aa01", "pending", 1, "", "{}"}), Storage::AddResult::Added);
    std::string path;
    // The run is stored but has no path yet, and that is "not found", not an error.
    EXPECT_EQ(st.FindPath("r1", path), Storage::Found::No);
    ASSERT_TRUE(st.KeepPath("r1", "aa01", "2026-12-25", 100, "{\"a\":1}"));
    ASSERT_TRUE(st.KeepPath("r2", "aa01", "2026-12-25", 50, "{\"a\":2}"));  // lower: not the day's
    ASSERT_TRUE(st.KeepPath("r3", "aa01", "2026-12-26", 10, "{\"a\":3}"));
    ASSERT_TRUE(st.KeepPath("r4", "aa01", "", 900, "{\"a\":4}"));  // no day: on no day
    ASSERT_EQ(st.FindPath("r2", path), Storage::Found::Yes);
    EXPECT_EQ(path, "{\"a\":2}");
    std::vector<std::string> runs;
    ASSERT_TRUE(st.DailyBestRuns("2026-12-25", {"aa01", "aa02"}, runs));
    // One entry for each player asked for, in the order asked, and empty for a player without a
    // run that day.
    EXPECT_EQ(runs, (std::vector<std::string>{"r1", ""}));
    // The same run kept again with a higher score: 200 now beats the 100 of r1, so the day's best
    // changes hands.
    ASSERT_TRUE(st.KeepPath("r2", "aa01", "2026-12-25", 200, "{\"a\":2}"));
    ASSERT_TRUE(st.DailyBestRuns("2026-12-25", {"aa01"}, runs));
    EXPECT_EQ(runs, std::vector<std::string>{"r2"});
    ASSERT_TRUE(st.AddPeriodScore("daily", "2026-12-25", "aa01", 200, 1, 0));
    ASSERT_TRUE(st.AddPeriodScore("daily", "2026-12-26", "aa01", 10, 1, 0));
    // The day given is the oldest one kept: the 25th goes and the 26th stays, as the checks below
    // show.
    ASSERT_TRUE(st.PrunePeriods("daily", "2026-12-26"));
    ASSERT_TRUE(st.DailyBestRuns("2026-12-25", {"aa01"}, runs));
    EXPECT_EQ(runs, std::vector<std::string>{""}) << "pruned with its day";
    ASSERT_TRUE(st.DailyBestRuns("2026-12-26", {"aa01"}, runs));
    EXPECT_EQ(runs, std::vector<std::string>{"r3"});
}

// The whole way: a daily run flown in the game, verified by the service, whose path the day's
// board names and serves; it is where the player flew, and what a local replay of the record makes.
TEST_P(GhostPathStorageTest, TheServedPathOfAVerifiedRunIsWhereThePlayerFlew) {
    // The service's clock stands at 01:00 UTC and the game's, set below, at 00:30, so both are on
    // the day the ticket is for.
    gulpo::test::DailyService s(GetParam(), kChristmas + 3600);
    ASSERT_TRUE(s.ready);
    // The store gets just the hash of this; the token sent with requests carries the secret
    // itself.
    const std::string secret(64, '7');
    ASSERT_EQ(s.store->AddPlayer({kFlyer, "Duh", leaderboard::Credentials::Hash(secret)}),
              Storage::AddResult::Added);
    const std::string token = kFlyer + "." + secret;

    platform::LocalClock::SetFixedUtc(kChristmas + 1800);
    TempDir dir, replayDir;
    TestGame game(dir.str(), gulpo::test::TestSeed(), true);
    game.Frames(1);
    gulpo::RunRecorder& recorder = gulpo::test::StartDailyRun(game, kFlyer, "2026-12-25");
    std::vector<std::pair<uint32_t, platform::Vec3>> flown;
    // The frame limit keeps the test from hanging if the run does not end; record.ended is checked
    // afterwards.
    for (int f = 0; recorder.recording() && f < 20000; ++f) {
        // The position is noted before the frame is advanced, so that it belongs to the number
        // RunFrame gives, and only on frames the path samples.
        if (recorder.RunFrame() % GhostPath::kStep == 0)
            flown.emplace_back(recorder.RunFrame(), gulpo::Reference::Instance->PlayerMotor->transform().position());
        // Until frame 700 the touch changes every 41 frames: up for 0 to 40, down for 41 to 81,
        // and so on. After that it is held down until the run is over.
        platform::Input::Of(*game.scene).SetTouchCount(f < 700 ? (f / 41) % 2 : 1);
        game.Frames(1);
    }
    // The fixed time is static and would otherwise carry over into later tests in this process.
    platform::LocalClock::SetFixedUtc(std::nullopt);
    const gulpo::RunRecord record = recorder.record();
    ASSERT_TRUE(record.ended);
    // Guards against a comparison below that passes because there was almost nothing to compare.
    ASSERT_GT(flown.size(), 10u);
    json run = json::parse(record.ToJson().dump());
    // The record has no id of its own; the sender chooses one, by which the run is then looked up.
    const std::string id = leaderboard::Credentials::RandomHex(16);
    run["id"] = id;

    auto path = [&](const std::string& runId) { return s.client->Get("/v1/runs/" + runId + "/path"); };
    // 202 means accepted but not yet judged, so the path is asked for only after AwaitRun has seen
    // the verdict.
    ASSERT_EQ(s.Submit(token, run.dump())->status, 202);
    ASSERT_EQ(s.AwaitRun(token, id)["status"], "verified");
    json daily = s.Board("?board=daily&period=2026-12-25");
    ASSERT_EQ(daily["entries"].size(), 1u);
    EXPECT_EQ(daily["entries"][0]["run"], id) << "the row names its run";
    auto served = path(id);
    ASSERT_TRUE(served);
    ASSERT_EQ(served->status, 200) << served->body;
    json body = json::parse(served->body);
    EXPECT_EQ(body["score"], record.score);
    GhostPath ghost;
    // Decode gets the whole answer, so it must put up with fields beside the path's own, such as
    // the score.
    ASSERT_TRUE(ghost.Decode(served->body));

    for (const auto& [frame, at] : flown) {
        // Exact, since the noted frames are multiples of the step: frame 45 is sample 3.
        size_t i = frame / GhostPath::kStep;
        ASSERT_LT(i, ghost.size());
        // Storing a position rounds it by at most half of 1/kScale; the small extra covers float
        // error.
        EXPECT_NEAR(ghost.X(i), at.x, 0.5f / GhostPath::kScale + 1e-4f) << "frame " << frame;
        EXPECT_NEAR(ghost.Y(i), at.y, 0.5f / GhostPath::kScale + 1e-4f) << "frame " << frame;
    }
    gulpo::RunReplay::Result local = gulpo::RunReplay::Play(record, game.sprites, &game.clips, replayDir.str() + "/r");
    // The texts are compared, so the two replays must agree on every sample and look, not just
    // nearly.
    EXPECT_EQ(local.path, ghost.Encode()) << "the local replay's path is the served one";

    // The game's client finds the day's leader and brings its path for the ghost; a day with no
    // leader brings none.
    {
        platform::Leaderboard board(game.prefs, "http://127.0.0.1:" + std::to_string(s.service->port()));
        std::vector<std::pair<bool, std::string>> got;
        for (const char* day : {"2026-12-25", "2026-12-24"})
            board.FetchDailyLeaderPath(day, [&got](bool ok, std::string text) { got.emplace_back(ok, text); });
        // Wait first, then OnInput: the requests finish in the background, and their callbacks run
        // only when OnInput hands the answers over.
        board.WaitIdle();
        board.OnInput();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_TRUE(got[0].first);
        EXPECT_EQ(got[0].second, served->body);
        GhostPath fetched;
        EXPECT_TRUE(fetched.Decode(got[0].second));
        // A day without a leader is reported as not ok, so the caller needs no look at the text.
        EXPECT_FALSE(got[1].first);
    }

    // No path for a run that is not verified, nor for one unknown.
    json rejected = run;
    // A new id makes this a run of its own instead of a resend of the verified one. The changed
    // multiplier no longer fits the flight that was recorded.
    rejected["id"] = leaderboard::Credentials::RandomHex(16);
    rejected["start"]["multiplier"] = 2;
    ASSERT_EQ(s.Submit(token, rejected.dump())->status, 202);
    s.AwaitRun(token, rejected["id"]);
    EXPECT_EQ(path(rejected["id"])->status, 404);
    // Well formed but unknown, and answered just like the rejected run.
    EXPECT_EQ(path("0123456789abcdef0123")->status, 404);
}

INSTANTIATE_TEST_SUITE_P(Storage, GhostPathStorageTest, ::testing::Values("sqlite", "redis"));

}  // namespace
