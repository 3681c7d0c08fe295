#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sstream>
#include <string>

#include "Credentials.hpp"
#include "ServerFixture.hpp"
#include "app/ScriptRunner.hpp"
#include "meta/CloudOneServices.hpp"
#include "meta/LeaderboardPanel.hpp"
#include "meta/RunRecorder.hpp"
#include "platform/core/NumberFormat.hpp"
#include "platform/input/Input.hpp"
#include "platform/services/Leaderboard.hpp"
#include "platform/ui/UIButton.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/UIManager.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"
#include "wiring/BuildId.hpp"
#include "wiring/GameScene.hpp"
#include "wiring/RunWatch.hpp"
#include "wiring/ui/UiNames.hpp"

namespace {

using gulpo::LeaderboardPanel;
using gulpo::RunWatch;
using gulpo::TheGameManager;
using gulpo::test::ServiceUnderTest;
using gulpo::test::TempDir;
using gulpo::test::TestGame;
using gulpo::UiNames;
using leaderboard::Storage;
using nlohmann::json;

const std::string kFlyer = "5e5e5e5e5e5e5e5e5e5e5e5e";

// A run of kFlyer's from the headless game, with touches and a pause in it, as the game sends it.
const json& FlownOnce() {
    static const json run = [] {
        TempDir dir;
        TestGame game(dir.str(), gulpo::test::TestSeed());
        game.Frames(1);
        gulpo::CloudOneServices::Instance->localPlayerId = kFlyer;
        gulpo::Reference::Instance->UIManager->TapToPlayBtn();
        gulpo::RunRecorder& recorder = *gulpo::RunRecorder::Instance;
        for (int i = 0; i < 200 && !recorder.recording(); ++i) game.Frames(1);
        for (int f = 0; recorder.recording() && f < 20000; ++f) {
            if (f == 300 || f == 340) gulpo::Reference::Instance->UIManager->PauseBtn();
            platform::Input::Of(*game.scene).SetTouchCount(f < 900 ? (f / 41) % 2 : 1);
            game.Frames(1);
        }
        return json::parse(recorder.record().Text());
    }();
    return run;
}

// The player's own state: what a watch must leave as it found it, in the game and in the store.
struct Own {
    int money, highScore, flown, lives, multiplier, maxHp;
    std::string skinData;
    int storedMoney, storedHigh, storedLives;
    // What the next run carries of the flight (velocity aside: the menu's Gulpo is frozen).
    float gravity, forceUp, forceDown;
    int nextLevelSpeed, level, levelUpScore, skin;
    bool dezori;
    bool operator==(const Own&) const = default;
};
Own OwnOf(TestGame& game) {
    TheGameManager& gm = *TheGameManager::Instance;
    platform::PrefsStore& p = game.prefs;
    gulpo::Reference& ref = *gulpo::Reference::Instance;
    gulpo::PlayerMotor::Carry c = ref.PlayerMotor->RunCarry();
    return {gm.Money(), gm.HighScore, gm.FlownHighScore, gm.GulpoExtraLives, gm.ScoreMultiplier, gm.MaxHP,
            gm.SkinData, p.GetInt("Money"), p.GetInt("HighScore"), p.GetInt("GulpoExtraLives"),
            c.gravity, c.forceUp, c.forceDown, c.nextYSpeedIncreaseFromSpeedX, c.level,
            ref.UIManager->TriggerGameUIScoreAnimation(), ref.PlayerMotor->SkinIndex(), ref.PlayerMotor->DezoriMode};
}
int OutboxRows(const std::string& path) {
    sqlite3* db = nullptr;
    int n = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM leaderboard_outbox", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

// One service with kFlyer's verified run on its board, and a watching game of another player's
// with a state of its own.
class WatchInGameTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        service = new ServiceUnderTest("sqlite");
        ASSERT_TRUE(service->ready);
        const std::string secret(64, '5');
        ASSERT_EQ(service->store->AddPlayer({kFlyer, "Letač", leaderboard::Credentials::Hash(secret)}),
                  Storage::AddResult::Added);
        const std::string token = kFlyer + "." + secret;
        json sent = FlownOnce();
        sent["id"] = kRun;
        ASSERT_EQ(service->Submit(token, sent.dump())->status, 202);
        json done = service->AwaitRun(token, kRun);
        ASSERT_EQ(done["status"], "verified") << done.dump();
        boardScore = done["score"];
        endFrame = FlownOnce()["end"]["frame"];
        ASSERT_GT(boardScore, 0);
        ASSERT_GT(endFrame, 1000u);
        // The same record as another build flew it: stored as verified by hand, as no service of
        // this build would verify it.
        json other = FlownOnce();
        other["build"] = "0123456789abcdef";
        ASSERT_EQ(service->store->AddRun({kOtherBuild, kFlyer, "pending", 0, "", other.dump()}),
                  Storage::AddResult::Added);
        ASSERT_TRUE(service->store->FinishRun(kOtherBuild, "verified", 10, "", 1, 0));
    }
    static void TearDownTestSuite() {
        delete service;
        service = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(service && service->ready);
        game = std::make_unique<TestGame>(dir.str());
        client = std::make_unique<platform::Leaderboard>(
            game->prefs, "http://127.0.0.1:" + std::to_string(service->service->port()));
        game->scene->AddSystem(client.get());
        gulpo::GameScene::UseLeaderboard(*game->scene, client.get());
        game->Frames(1);
        TheGameManager& gm = *TheGameManager::Instance;
        gm.SetMoney(4321);
        gm.HighScore = 77;
        gm.FlownHighScore = 70;
        gm.GulpoExtraLives = 6;
        gm.Save();
        // A look of his own and what an earlier run left him to carry into the next.
        gulpo::Reference::Instance->PlayerMotor->SetSkin(3);
        gulpo::Reference::Instance->PlayerMotor->SetRunCarry({0, 0, 5, 2900, 1500, 40, '3'});
        gulpo::Reference::Instance->UIManager->SetTriggerGameUIScoreAnimation(120);
        LeaderboardPanel::Instance->OpenPanel();
        Settle(10);
        before = OwnOf(*game);
    }
    void TearDown() override {
        gulpo::GameScene::UseLeaderboard(*game->scene, nullptr);
        game->scene->RemoveSystem(client.get());
        client.reset();
        game.reset();
    }
    // Frames with the client's answers handed over in them, as in the window.
    void Settle(int frames) {
        for (int i = 0; i < frames; ++i) {
            client->WaitIdle();
            gulpo::GameScene::Step(*game->scene);
        }
    }
    platform::UIButton& Button(const std::string& name) {
        return game->scene->FindByName(name)->Require<platform::UIButton>();
    }
    std::string Note() { return LeaderboardPanel::Instance->note(); }
    // GLEDAJ on the board's first row, until the watch has begun.
    void WatchFirstRow() {
        ASSERT_FALSE(LeaderboardPanel::Instance->rows().empty());
        EXPECT_EQ(LeaderboardPanel::Instance->rows()[0].run, kRun);
        ASSERT_TRUE(game->scene->FindByName(UiNames::LeaderboardWatch(0))->activeSelf());
        Button(UiNames::LeaderboardWatch(0)).Click();
        for (int i = 0; i < 50 && !RunWatch::Instance->active(); ++i) Settle(1);
        ASSERT_TRUE(RunWatch::Instance->active()) << Note();
    }
    // Shown frames until the watch is over; how many.
    int WatchToTheEnd(int speed, bool meddle) {
        RunWatch::Instance->SetSpeed(speed);
        int shown = 0;
        for (; RunWatch::Instance->active() && shown < 40000; ++shown) {
            if (meddle) {
                // Everything the player could do: hold the screen, press pause, tap-to-play's
                // key, lose the window's focus, press on the run (the watch's clear blocker).
                platform::Input::Of(*game->scene).SetTouchCount(shown % 3 == 0 ? 0 : 1);
                if (shown % 97 == 0) gulpo::GameScene::PauseKey(*game->scene);
                if (shown % 89 == 0) gulpo::GameScene::FocusLost(*game->scene);
                if (shown % 83 == 0) gulpo::GameScene::StartKey(*game->scene);
                if (shown % 79 == 0) Button(UiNames::kWatchUI).Click();
            }
            gulpo::GameScene::Step(*game->scene);
        }
        platform::Input::Of(*game->scene).SetTouchCount(0);
        return shown;
    }

    static constexpr const char* kRun = "a1b2c3d4e5f60718";
    static constexpr const char* kOtherBuild = "0b0b0b0b0b0b0b0b";
    static inline ServiceUnderTest* service = nullptr;
    static inline int64_t boardScore = 0;
    static inline uint32_t endFrame = 0;
    TempDir dir;
    std::unique_ptr<TestGame> game;
    std::unique_ptr<platform::Leaderboard> client;
    Own before{};
};

// From the board's GLEDAJ to the end: the board's score, in the record's end frame, at 1x with the
// player meddling all along and at 4x in a quarter of the shown frames; the player's state, his
// store and his outbox as they were; the board again with the end said.
TEST_F(WatchInGameTest, AWatchedRunEndsWithTheBoardsScoreAtEverySpeedAndLeavesThePlayerAsHeWas) {
    int shownAt1 = 0;
    for (int speed : {1, 4}) {
        SCOPED_TRACE("at " + std::to_string(speed) + "x");
        WatchFirstRow();
        EXPECT_FALSE(gulpo::GameObjects::Instance->PauseButton->activeSelf()) << "the run's pause is hidden";
        EXPECT_TRUE(game->scene->FindByName(UiNames::kWatchUI)->activeSelf());
        int shown = WatchToTheEnd(speed, speed == 1);
        const RunWatch::Outcome& end = RunWatch::Instance->last();
        EXPECT_TRUE(end.ended);
        EXPECT_EQ(end.score, boardScore);
        EXPECT_EQ(end.boardScore, boardScore);
        EXPECT_EQ(end.endFrame, endFrame);
        if (speed == 1) shownAt1 = shown;
        if (speed == 4) {
            EXPECT_LE(shown, shownAt1 / 4 + 2) << "four frames for each one shown";
        }
        EXPECT_TRUE(LeaderboardPanel::Instance->Panel->activeSelf()) << "back on the board";
        EXPECT_NE(Note().find("KRAJ"), std::string::npos) << Note();
        EXPECT_NE(Note().find(platform::NumberFormat::Grouped(boardScore)), std::string::npos) << Note();
        EXPECT_FALSE(game->scene->FindByName(UiNames::kWatchUI)->activeSelf());
        Settle(3);
        EXPECT_EQ(OwnOf(*game), before);
        EXPECT_EQ(client->waiting(), 0);
        EXPECT_EQ(OutboxRows(game->prefs.path()), 0);
    }
}

// A script watches as the window does: GLEDAJ and 4X as operations, and each of its frames a
// shown one, four of the run's.
TEST_F(WatchInGameTest, AScriptWatchesARunToTheBoardsScore) {
    std::ostringstream out, err;
    gulpo::ScriptRunner runner(game->session(), out, err);
    ASSERT_EQ(runner.RunLine("call LeaderboardPanel.WatchRow 0"), "");
    for (int i = 0; i < 50 && !RunWatch::Instance->active(); ++i) {
        client->WaitIdle();
        ASSERT_EQ(runner.RunLine("frames 1"), "");
    }
    ASSERT_TRUE(RunWatch::Instance->active()) << Note();
    ASSERT_EQ(runner.RunLine("call RunWatch.NextSpeed"), "");
    ASSERT_EQ(runner.RunLine("call RunWatch.NextSpeed"), "");
    EXPECT_EQ(RunWatch::Instance->speed(), 4);
    uint32_t shown = 0;
    for (; RunWatch::Instance->active() && shown < endFrame; ++shown) ASSERT_EQ(runner.RunLine("frames 1"), "");
    ASSERT_FALSE(RunWatch::Instance->active()) << "still watching after as many frames as the run has";
    EXPECT_LT(shown, endFrame / 2) << "four of the run's frames to each shown one";
    EXPECT_EQ(RunWatch::Instance->last().score, boardScore);
    EXPECT_EQ(OwnOf(*game), before);
}

// NAZAD and the back key leave at any moment: the player's state back, the board, his next run
// his own again.
TEST_F(WatchInGameTest, LeavingMidwayGivesThePlayerHisOwnStateBack) {
    for (bool back : {false, true}) {
        SCOPED_TRACE(back ? "the back key" : "NAZAD");
        WatchFirstRow();
        for (int i = 0; i < 400; ++i) gulpo::GameScene::Step(*game->scene);
        ASSERT_TRUE(RunWatch::Instance->active());
        if (back)
            EXPECT_TRUE(gulpo::GameScene::BackKey(*game->scene));
        else
            Button(UiNames::kWatchBackButton).Click();
        Settle(2);
        EXPECT_FALSE(RunWatch::Instance->active());
        EXPECT_FALSE(RunWatch::Instance->last().ended);
        EXPECT_TRUE(LeaderboardPanel::Instance->Panel->activeSelf());
        EXPECT_EQ(Note(), "Gledanje prekinuto.");
        EXPECT_EQ(OwnOf(*game), before);
        EXPECT_EQ(OutboxRows(game->prefs.path()), 0);
    }
    // The next run is the player's: his lives, his multiplier, a save of his money.
    gulpo::Reference::Instance->UIManager->StartPlaying();
    Settle(5);
    EXPECT_EQ(TheGameManager::Instance->GulpoExtraLives, before.lives);
    TheGameManager::Instance->Save();
    EXPECT_EQ(game->prefs.GetInt("Money"), TheGameManager::Instance->Money());
}

// What cannot be watched is said on the board and nothing plays: another build's record, a run
// the service does not have, a storage that does not answer, no answer at all.
TEST_F(WatchInGameTest, WhatCannotBeWatchedIsSaidAndNothingPlays) {
    struct Case {
        std::string run;
        bool serviceUp;
        bool storageUp;
        std::string note;
    } cases[] = {
        {kOtherBuild, true, true, "Ova vožnja je iz druge verzije igre, ne može se gledati."},
        {"ffffffffffffffff", true, true, "Te vožnje nema na serveru."},
        {kRun, true, false, "Server se ne javlja kako treba, probaj malo kasnije."},
        {kRun, false, true, "Nema veze sa serverom, bolan. Vožnja se ne može gledati."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        // The storage's runs out of reach: every route answers 503.
        sqlite3* board = nullptr;
        if (!c.storageUp) {
            ASSERT_EQ(sqlite3_open((service->dir.str() + "/board.db").c_str(), &board), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(board, "ALTER TABLE runs RENAME TO runs_gone", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        std::unique_ptr<platform::Leaderboard> away;
        if (!c.serviceUp) {
            // A port nothing listens on: the service is away (the client logs it).
            game->ExpectErrors();
            away = std::make_unique<platform::Leaderboard>(game->prefs, "http://127.0.0.1:9");
            gulpo::GameScene::UseLeaderboard(*game->scene, away.get());
        }
        RunWatch::Instance->Watch(c.run, 10);
        EXPECT_EQ(Note(), "Učitava se vožnja...");
        for (int i = 0; i < 50 && RunWatch::Instance->loading(); ++i) {
            if (away) {
                away->WaitIdle();
                away->OnInput();
            }
            Settle(1);
        }
        EXPECT_FALSE(RunWatch::Instance->loading());
        EXPECT_FALSE(RunWatch::Instance->active());
        EXPECT_EQ(Note(), c.note);
        EXPECT_FALSE(gulpo::RunRecorder::Instance->recording());
        EXPECT_EQ(OwnOf(*game), before);
        gulpo::GameScene::UseLeaderboard(*game->scene, client.get());
        if (board) {
            EXPECT_EQ(sqlite3_exec(board, "ALTER TABLE runs_gone RENAME TO runs", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(board);
        }
    }
}

}  // namespace
