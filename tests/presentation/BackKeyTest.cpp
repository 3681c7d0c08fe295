// The phone's back key and what the page is told of the screen (the Android app keeps the screen
// on during a run and leaves on the menu), through the real scene.
#include <gtest/gtest.h>

#include <string>

#include "TestGame.hpp"
#include "meta/LeaderboardPanel.hpp"
#include "meta/ShopManager.hpp"
#include "meta/SpiningManager.hpp"
#include "presentation/SettingsManager.hpp"
#include "presentation/UIManager.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"
#include "wiring/GameScene.hpp"
#include "wiring/RunInFlight.hpp"

namespace {

using gulpo::GameObjects;
using gulpo::GameScene;
using gulpo::Reference;
using gulpo::test::TempDir;
using gulpo::test::TestGame;

class BackKeyTest : public gulpo::test::StartedGame {
  protected:
    BackKeyTest() {}
    void PlayFromMenu() {
        ui->EnableUI("taptoplayui");
        ui->TapToPlayBtn();
        game.Frames(int(gulpo::RunInFlight::kLength * 60) + 5);
    }
    bool Back() {
        bool used = GameScene::BackKey(*game.scene);
        game.Frames(1);
        return used;
    }
    std::string State() { return GameScene::PlayState(*game.scene); }
};

TEST_F(BackKeyTest, ARunPausesThenResumesAndTheMenuLetsTheAppLeave) {
    EXPECT_EQ(State(), "other");
    EXPECT_FALSE(Back()) << "on the menu the app leaves";
    EXPECT_TRUE(ui->MenuUI->activeSelf());

    PlayFromMenu();
    EXPECT_EQ(State(), "run");
    float hp = gulpo::TheGameManager::Instance->HP();
    EXPECT_TRUE(Back());
    EXPECT_TRUE(ui->PauseUI->activeSelf());
    EXPECT_EQ(game.scene->timeScale, 0);
    EXPECT_EQ(State(), "paused");
    game.Frames(120);
    EXPECT_EQ(gulpo::TheGameManager::Instance->HP(), hp) << "nothing goes on under the pause panel";

    // Settings opened over the pause panel close first; the next back resumes the run.
    Reference::Instance->SettingsManager->OpenSettings();
    EXPECT_TRUE(Back());
    EXPECT_FALSE(Reference::Instance->SettingsManager->IsOpen());
    EXPECT_TRUE(ui->PauseUI->activeSelf());
    EXPECT_TRUE(Back());
    EXPECT_FALSE(ui->PauseUI->activeSelf());
    EXPECT_EQ(game.scene->timeScale, 1);
    EXPECT_EQ(State(), "run");

    auto& gm = *gulpo::TheGameManager::Instance;
    gm.GulpoExtraLives = 0;
    gm.SetHP(0);
    game.Frames(1);
    EXPECT_EQ(State(), "over");
    EXPECT_TRUE(Back()) << "after a run back goes home";
    EXPECT_TRUE(ui->MenuUI->activeSelf());
    EXPECT_FALSE(Back());
}

// Each panel over the menu closes on back, and the menu stays.
TEST_F(BackKeyTest, APanelOverTheMenuClosesFirst) {
    struct Panel {
        const char* name;
        void (*open)();
        bool (*shown)();
    } panels[] = {
        {"settings", [] { Reference::Instance->SettingsManager->OpenSettings(); },
         [] { return Reference::Instance->SettingsManager->IsOpen(); }},
        {"shop", [] { Reference::Instance->ShopManager->OpenShop(); },
         [] { return Reference::Instance->ShopManager->ShopUI->activeSelf(); }},
        {"wheel", [] { Reference::Instance->SpiningManager->EnableWheel(true); },
         [] { return GameObjects::Instance->MenuUIWhellOfFortune->activeSelf(); }},
        {"leaderboard", [] { gulpo::LeaderboardPanel::Instance->OpenPanel(); },
         [] { return gulpo::LeaderboardPanel::Instance->Panel->activeSelf(); }},
    };
    for (const Panel& p : panels) {
        p.open();
        game.Frames(1);
        ASSERT_TRUE(p.shown()) << p.name;
        EXPECT_TRUE(Back()) << p.name;
        EXPECT_FALSE(p.shown()) << p.name;
        EXPECT_TRUE(ui->MenuUI->activeSelf()) << p.name;
        EXPECT_FALSE(Back()) << p.name << ": then the app may leave";
    }
    // Tap-to-play is a step away from the menu: back returns to it.
    ui->EnableUI("taptoplayui");
    game.Frames(1);
    EXPECT_TRUE(Back());
    EXPECT_TRUE(ui->MenuUI->activeSelf());
    EXPECT_FALSE(ui->TapToPlayUI->activeSelf());
}

// The wheel cannot be left while it turns: back says so and keeps it, as its close button does.
TEST_F(BackKeyTest, ATurningWheelStays) {
    auto& wheel = *Reference::Instance->SpiningManager;
    wheel.EnableWheel(true);
    game.Frames(1);
    gulpo::TheGameManager::Instance->LastRewardRecivedTime = "0";  // the hour is over
    wheel.StartSpinning();
    ASSERT_TRUE(wheel.IsSpinning);
    EXPECT_TRUE(Back());
    EXPECT_TRUE(GameObjects::Instance->MenuUIWhellOfFortune->activeSelf());
    EXPECT_NE(gulpo::test::InfoMessage().find("okretanjem"), std::string::npos);
}

// Only the records a player would miss count as worth keeping.
TEST_F(BackKeyTest, WorthKeepingStartsWithTheFirstRecordOrPurchase) {
    auto& gm = *gulpo::TheGameManager::Instance;
    EXPECT_FALSE(GameScene::WorthKeeping(*game.scene));
    gm.HighScore = 1;
    EXPECT_TRUE(GameScene::WorthKeeping(*game.scene));
    gm.HighScore = 0;
    EXPECT_EQ(gm.GulpoExtraLives, 3) << "the lives a new player is given";
    gm.GulpoExtraLives = 4;
    EXPECT_TRUE(GameScene::WorthKeeping(*game.scene));
    gm.GulpoExtraLives = 3;
    gm.ScoreMultiplier = 2;
    EXPECT_TRUE(GameScene::WorthKeeping(*game.scene));
    gm.ScoreMultiplier = 1;
    gm.SkinData = "-1N 0Y 1N 2N 3N 4N 5N 6N 7N 8N 9N";
    EXPECT_TRUE(GameScene::WorthKeeping(*game.scene));
}

}  // namespace
