#include <gtest/gtest.h>

#include <string>

#include "TestGame.hpp"
#include "meta/DailyChallenge.hpp"
#include "meta/RunRecorder.hpp"
#include "meta/RunSeed.hpp"
#include "platform/core/LocalClock.hpp"
#include "platform/input/Input.hpp"
#include "platform/services/Leaderboard.hpp"
#include "platform/ui/UIButton.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/UIManager.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"
#include "wiring/GameScene.hpp"
#include "wiring/RunReplay.hpp"
#include "wiring/ui/UiNames.hpp"

namespace {

using gulpo::DailyChallenge;
using gulpo::Reference;
using gulpo::RunRecord;
using gulpo::RunRecorder;
using gulpo::RunSeed;
using gulpo::TheGameManager;
using gulpo::UiNames;
using gulpo::test::TempDir;
using gulpo::test::TestGame;
using gulpo::test::TextOf;

constexpr int64_t kChristmas = 1798156800;  // 2026-12-25 00:00 UTC

// Holds the service-free UTC clock at a moment for one test.
struct FixedUtc {
    explicit FixedUtc(int64_t s) { platform::LocalClock::SetFixedUtc(s); }
    ~FixedUtc() { platform::LocalClock::SetFixedUtc(std::nullopt); }
};

TEST(DailySeedTest, TheDayAndItsSeedFollowTheWrittenRule) {
    struct Case {
        int64_t seconds;
        const char* day;
    } days[] = {{0, "1970-01-01"},
                {86399, "1970-01-01"},
                {kChristmas - 1, "2026-12-24"},
                {kChristmas, "2026-12-25"},
                {kChristmas + 86399, "2026-12-25"},
                {kChristmas + 86400, "2026-12-26"},
                {1709164800, "2024-02-29"},
                {951868800, "2000-03-01"},
                {951868800 - 1, "2000-02-29"}};
    for (const Case& c : days) {
        EXPECT_EQ(RunSeed::DayOf(c.seconds), c.day) << c.seconds;
        EXPECT_EQ(RunSeed::DayStart(c.day), c.seconds - c.seconds % 86400) << c.day;
        EXPECT_TRUE(RunSeed::ValidDay(c.day)) << c.day;
    }
    for (const char* bad : {"", "2026-12-2", "2026-12-251", "2026/12/25", "2026-13-01", "2026-00-10", "2026-12-32",
                            "2026-02-29", "1900-02-29", "2026-12-2x", "+026-12-25"})
        EXPECT_FALSE(RunSeed::ValidDay(bad)) << bad;
    // The rule itself, pinned: SHA-256 of "gulpo-daily-2026-12-25", its first 53 bits.
    EXPECT_EQ(RunSeed::Daily("2026-12-25"), 1720495554648394u);
    EXPECT_EQ(RunSeed::Daily("2026-12-26"), 8528790066230382u);
}

gulpo::UIManager& Ui() {
    return *Reference::Instance->UIManager;
}

void Click(TestGame& game, const char* name) {
    platform::GameObject* o = game.scene->FindByName(name);
    ASSERT_NE(o, nullptr) << name;
    ASSERT_TRUE(o->Require<platform::UIButton>().Click()) << name;
}

// From the menu's button (or IGRAJ!) through the tap to the run's start.
void StartFromMenu(TestGame& game, const char* button) {
    RunRecorder& recorder = *RunRecorder::Instance;
    uint64_t runs = recorder.runs();
    Click(game, button);
    Ui().TapToPlayBtn();
    for (int i = 0; i < 200 && recorder.runs() == runs; ++i) game.Frames(1);
    ASSERT_EQ(recorder.runs(), runs + 1);
}

// Weaves through the food for a while, then climbs until the top border burns Gulpo out.
RunRecord FlyToTheEnd(TestGame& game, int weavingFrames) {
    RunRecorder& recorder = *RunRecorder::Instance;
    platform::Input& input = platform::Input::Of(*game.scene);
    for (int f = 0; recorder.recording() && f < 20000; ++f) {
        input.SetTouchCount(f >= weavingFrames || (f / 37) % 2 == 0 ? 1 : 0);
        game.Frames(1);
    }
    input.SetTouchCount(0);
    EXPECT_FALSE(recorder.recording()) << "the run did not end";
    return recorder.record();
}

TEST(DailyChallengeTest, TwoInstallsFlyTheSameWorldOnADayAndAnotherTheNextDay) {
    FixedUtc clock(kChristmas + 3600);
    uint64_t seeds[3] = {};
    for (int install = 0; install < 3; ++install) {
        // The third install plays a day later.
        if (install == 2) platform::LocalClock::SetFixedUtc(kChristmas + 86400 + 60);
        TempDir dir;
        TestGame game(dir.str(), gulpo::test::TestSeed() + uint64_t(install) * 977);
        game.Frames(1);
        StartFromMenu(game, UiNames::kDailyButton);
        const RunRecord& r = RunRecorder::Instance->record();
        EXPECT_EQ(r.daily, install == 2 ? "2026-12-26" : "2026-12-25");
        EXPECT_EQ(r.seed, RunSeed::Daily(r.daily));
        seeds[install] = r.seed;
    }
    EXPECT_EQ(seeds[0], seeds[1]);
    EXPECT_NE(seeds[0], seeds[2]);
}

// A player with everything bought flies the challenge from the equal start; the run earns no
// money and sets no high score, shows the day's best instead, and plays again from its record.
TEST(DailyChallengeTest, ADailyRunStartsEqualCountsOnlyForTheDayAndPlaysAgain) {
    FixedUtc clock(kChristmas + 7200);
    TempDir dir, replayDir;
    TestGame game(dir.str(), gulpo::test::TestSeed(), true);
    game.Frames(1);
    TheGameManager& gm = *TheGameManager::Instance;
    gulpo::PlayerMotor& player = *Reference::Instance->PlayerMotor;
    gm.HighScore = 30000;
    gm.SetMoney(5000);
    gm.GulpoExtraLives = 4;
    gm.ScoreMultiplier = 5;
    player.SetSkin(10);
    gm.MaxHP = 37;
    gm.Save();
    EXPECT_EQ(TextOf(*game.scene->FindByName(UiNames::kDailyMenuText)), "25.12.2026. - još nisi letio");

    StartFromMenu(game, UiNames::kDailyButton);
    const RunRecord& start = RunRecorder::Instance->record();
    EXPECT_EQ(start.daily, "2026-12-25");
    EXPECT_EQ(start.multiplier, 1);
    EXPECT_EQ(start.extraLives, 0);
    EXPECT_EQ(start.maxHp, 30);
    EXPECT_EQ(start.skin, -2);
    EXPECT_FALSE(start.dezori);
    EXPECT_TRUE(game.scene->FindByName(UiNames::kDailyGameNote)->activeSelf());
    RunRecord run = FlyToTheEnd(game, 1500);
    ASSERT_TRUE(run.ended);
    ASSERT_GT(run.score, 0);
    EXPECT_EQ(gm.HighScore, 30000);
    EXPECT_EQ(game.prefs.GetInt("HighScore"), 30000);
    EXPECT_EQ(gm.Money(), 5000);
    EXPECT_EQ(game.prefs.GetInt("Money"), 5000);
    EXPECT_EQ(gm.GulpoExtraLives, 4);
    EXPECT_EQ(gm.ScoreMultiplier, 5);
    EXPECT_EQ(gm.MaxHP, 37);
    EXPECT_EQ(player.SkinIndex(), 10);
    EXPECT_FALSE(game.scene->FindByName(UiNames::kDailyGameNote)->activeSelf());
    platform::GameObject& note = *game.scene->FindByName(UiNames::kDailyResetNote);
    EXPECT_TRUE(note.activeSelf());
    EXPECT_NE(TextOf(note).find("NOVI NAJBOLJI DANAS: " + std::to_string(run.score)), std::string::npos);
    EXPECT_NE(TextOf(note).find("ne broje"), std::string::npos);
    EXPECT_FALSE(gulpo::GameObjects::Instance->ResetUINewImage->activeSelf());
    EXPECT_EQ(TextOf(*game.scene->FindByName(UiNames::kDailyMenuText)),
              "25.12.2026. - danas najbolje: " + std::to_string(run.score));

    // Again after the run stays the challenge; IGRAJ! from the menu is an ordinary run again.
    game.Frames(90);
    Click(game, UiNames::kPlayAgainButton);
    RunRecorder& recorder = *RunRecorder::Instance;
    for (int i = 0; i < 200 && !recorder.recording(); ++i) game.Frames(1);
    ASSERT_TRUE(recorder.recording());
    EXPECT_EQ(recorder.record().daily, "2026-12-25");
    EXPECT_EQ(gm.GulpoExtraLives, 0);
    // Money picked up in it is not kept, and a save in the middle keeps the player's own values.
    gm.SetMoney(int64_t(gm.Money()) + 700);
    gm.Save();
    EXPECT_EQ(game.prefs.GetInt("GulpoExtraLives"), 4);
    EXPECT_EQ(game.prefs.GetInt("Money"), 5000);
    Ui().PauseBtn();
    Click(game, "PauseUIHomeButton");
    EXPECT_EQ(gm.GulpoExtraLives, 4) << "the way home gives the player's state back";
    EXPECT_EQ(gm.ScoreMultiplier, 5);
    EXPECT_EQ(gm.Money(), 5000);
    StartFromMenu(game, UiNames::kPlayButton);
    EXPECT_EQ(recorder.record().daily, "");
    EXPECT_EQ(recorder.record().multiplier, 5);
    EXPECT_EQ(recorder.record().extraLives, 4);

    // Last: the replay's scene takes the game's handles while it plays.
    gulpo::RunReplay::Result again =
        gulpo::RunReplay::Play(run, game.sprites, &game.clips, replayDir.str() + "/replay");
    EXPECT_EQ(again.reason, "");
    EXPECT_EQ(again.endFrame, run.endFrame);
    EXPECT_EQ(again.score, run.score);
}

// Offline, a daily run goes out only with a ticket kept from an earlier start: without one the
// board would refuse it, so it waits for nothing and the screen says why.
TEST(DailyChallengeTest, OfflineADailyRunWaitsToBeSentOnlyWithAKeptTicket) {
    FixedUtc clock(kChristmas + 80000);
    for (bool ticket : {false, true}) {
        SCOPED_TRACE(ticket ? "with a ticket" : "without");
        TempDir dir;
        TestGame game(dir.str());
        platform::Leaderboard offline(game.prefs, "");
        gulpo::GameScene::UseLeaderboard(*game.scene, &offline);
        game.Frames(1);
        if (ticket) DailyChallenge::Instance->KeepTicket("2026-12-25", std::string(64, 'a'));
        StartFromMenu(game, UiNames::kDailyButton);
        RunRecord run = FlyToTheEnd(game, 400);
        ASSERT_GT(run.score, 0);
        EXPECT_EQ(run.ticket, ticket ? std::string(64, 'a') : "");
        offline.WaitIdle();
        EXPECT_EQ(offline.waiting(), ticket ? 1 : 0);
        const std::string& note = TextOf(*game.scene->FindByName(UiNames::kDailyResetNote));
        EXPECT_EQ(note.find("bez dnevne karte") != std::string::npos, !ticket) << note;
        if (ticket) {
            // Past midnight the menu shows the new day, with no best of it yet.
            platform::LocalClock::SetFixedUtc(kChristmas + 86400 + 5);
            game.Frames(60);
            EXPECT_EQ(TextOf(*game.scene->FindByName(UiNames::kDailyMenuText)), "26.12.2026. - još nisi letio");
        }
        gulpo::GameScene::UseLeaderboard(*game.scene, nullptr);
    }
}

}  // namespace
