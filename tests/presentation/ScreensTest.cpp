/*
 * Walks the game through its screens and checks that panels, time scale, player mode and stored
 * record change together. The tests call the handlers behind the buttons, such as PauseBtn and
 * HomeBtn, or click the controls themselves, and then read which panels are active. Some checks
 * follow a call directly, so those changes must be complete when the handler returns; others need
 * a frame to pass first. The tests outside the fixture build their own game, mostly because they
 * must act before its first frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestGame.hpp"
#include "meta/CloudOneServices.hpp"
#include "meta/ShopManager.hpp"
#include "meta/SpiningManager.hpp"
#include "platform/animation/Animator.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UICheckbox.hpp"
#include "platform/ui/UIInput.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/UIManager.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"
#include "wiring/GameScene.hpp"
#include "wiring/RunInFlight.hpp"

namespace {

using gulpo::GameObjects;
using gulpo::Reference;
using gulpo::TheGameManager;
using gulpo::test::TempDir;
using gulpo::test::TestGame;

// The base class supplies game, ui and gm; this one adds the player and the two steps the tests
// repeat, getting into a run and ending it.
class ScreensTest : public gulpo::test::StartedGame {
  protected:
    ScreensTest() {
        player = Reference::Instance->PlayerMotor.Get();
    }
    bool Shown(const platform::Ref<platform::GameObject>& o) { return o->activeSelf(); }
    // From the menu through tap-to-play and the run-in into a run.
    void PlayFromMenu() {
        // Makes the tap-to-play screen current from whichever screen the test is on, so the helper
        // also works after a death. The run-in lasts kLength seconds at 60 frames each; five more
        // frames cover the rounding down to int and the change into the run.
        ui->EnableUI("taptoplayui");
        ui->TapToPlayBtn();
        game.Frames(int(gulpo::RunInFlight::kLength * 60) + 5);
    }
    // The extra lives go first, so that zero HP is final. The death shows only after the frame,
    // not when SetHP returns.
    void Die() {
        gm->GulpoExtraLives = 0;
        gm->SetHP(0);
        game.Frames(1);
    }
    gulpo::PlayerMotor* player = nullptr;
};

TEST_F(ScreensTest, AWholeRunFromTheMenuToANewRecordAndASecondRunBelowIt) {
    EXPECT_TRUE(Shown(ui->MenuUI));
    EXPECT_FALSE(Shown(GameObjects::Instance->PauseButton));
    PlayFromMenu();
    EXPECT_TRUE(Shown(ui->GameUI));
    EXPECT_FALSE(Shown(ui->MenuUI));
    EXPECT_TRUE(gm->IsPlaying);
    EXPECT_EQ(player->GetMode(), "normal");
    EXPECT_TRUE(Shown(GameObjects::Instance->PauseButton));
    game.Frames(600);  // fly for ten seconds
    // Read right before the death, because the record, the stored value and the submitted score
    // must all equal this number.
    int score = gm->Score();
    EXPECT_GT(score, 10);
    Die();
    EXPECT_TRUE(Shown(ui->ResetUI));
    EXPECT_FALSE(gm->IsPlaying);
    EXPECT_EQ(gm->HighScore, score);
    EXPECT_EQ(game.prefs.GetInt("HighScore"), score);
    EXPECT_TRUE(Shown(GameObjects::Instance->ResetUINewImage));
    EXPECT_EQ(gulpo::CloudOneServices::Instance->lastSubmitted, score);
    EXPECT_EQ(player->GetMode(), "dead_falling");

    // Play again, die early: nothing new is stored.
    PlayFromMenu();
    // The new run has to start from zero; dying at once then keeps it below the record, which was
    // more than 10.
    EXPECT_EQ(gm->Score(), 0);
    Die();
    EXPECT_EQ(gm->HighScore, score);
    EXPECT_EQ(game.prefs.GetInt("HighScore"), score);
    EXPECT_FALSE(Shown(GameObjects::Instance->ResetUINewImage));

    ui->HomeBtn();
    EXPECT_TRUE(Shown(ui->MenuUI));
    EXPECT_EQ(player->GetMode(), "freeze");
}

// PauseBtn is a toggle: the first call stops time and freezes the player, the second undoes both.
// The mode he gets back is worked out from his flags on resuming, "car" with AudiMode on and
// "normal" without.
TEST_F(ScreensTest, PauseTwiceResumesWithTheRightMode) {
    PlayFromMenu();
    ui->PauseBtn();
    EXPECT_TRUE(Shown(ui->PauseUI));
    EXPECT_FALSE(Shown(ui->GameUI));
    EXPECT_EQ(game.scene->timeScale, 0);
    EXPECT_FALSE(gm->IsPlaying);
    EXPECT_EQ(player->GetMode(), "freeze");
    ui->PauseBtn();
    EXPECT_TRUE(Shown(ui->GameUI));
    EXPECT_EQ(game.scene->timeScale, 1);
    EXPECT_TRUE(gm->IsPlaying);
    EXPECT_EQ(player->GetMode(), "normal");

    player->AudiMode = true;
    ui->PauseBtn();
    auto* home = GameObjects::Instance->PauseUIHomeButton->GetComponent<platform::UIButton>();
    auto* again = GameObjects::Instance->PauseUIResetButtom->GetComponent<platform::UIButton>();
    EXPECT_FALSE(home->interactable) << "no way out in the middle of a car mode";
    EXPECT_FALSE(again->interactable);
    // Click still returns true on a button that is not interactable: the press is taken and
    // answered with a message, but the pause panel stays.
    EXPECT_TRUE(home->Click()) << "a press says why";
    EXPECT_TRUE(Shown(ui->PauseUI)) << "and goes nowhere";
    EXPECT_NE(gulpo::test::InfoMessage().find("Sacekaj"), std::string::npos) << gulpo::test::InfoMessage();
    ui->PauseBtn();
    EXPECT_EQ(player->GetMode(), "car");
    player->AudiMode = false;
    ui->PauseBtn();
    // The buttons are judged anew at each pause, so this one, after the car mode, frees them
    // again.
    EXPECT_TRUE(home->interactable);
    EXPECT_TRUE(again->interactable);
}

TEST_F(ScreensTest, StartPlayingFromAPauseSetsTimeBackFirst) {
    PlayFromMenu();
    ui->PauseBtn();
    ui->StartPlaying();
    // Checked without a frame in between: StartPlaying itself must restore time, or the new run
    // would stand still at scale 0.
    EXPECT_EQ(game.scene->timeScale, 1);
    EXPECT_TRUE(Shown(ui->GameUI));
    EXPECT_FALSE(Shown(ui->PauseUI));
    ui->StartPlaying();  // a second press in the same frame starts the run again cleanly
    game.Frames(1);
    EXPECT_TRUE(gm->IsPlaying);
    EXPECT_EQ(gm->Score(), 0);
}

TEST_F(ScreensTest, HomeLeavesTheWorldUntilTheNextRun) {
    PlayFromMenu();
    game.Frames(120);
    size_t food =
        game.scene->FindAllWithTag("BadFood").size() + game.scene->FindAllWithTag("GoodFood").size();
    // Stops the test here if there is no food, since the last check asks for fewer than this count
    // and nothing is fewer than zero.
    ASSERT_GT(food, 0u);
    ui->PauseBtn();
    ui->HomeBtn();
    game.Frames(1);
    EXPECT_EQ(game.scene->FindAllWithTag("BadFood").size() + game.scene->FindAllWithTag("GoodFood").size(),
              food);
    EXPECT_EQ(game.scene->timeScale, 1);
    ui->StartPlaying();
    game.Frames(1);
    // Starting the run clears the old food, not going home. Fewer is asked for, rather than none,
    // so food of the new run does no harm.
    EXPECT_LT(game.scene->FindAllWithTag("BadFood").size() + game.scene->FindAllWithTag("GoodFood").size(),
              food);
}

TEST_F(ScreensTest, ScreenNamesAndTheirErrors) {
    game.ExpectErrors();  // asks for error lines on purpose
    auto transitions = [] {
        return GameObjects::Instance->TransitionImage->GetComponent<platform::Animator>()->playCount(
            "TransitionImageAnimation");
    };
    int before = transitions();
    ui->EnableUI("Game");
    EXPECT_TRUE(Shown(ui->GameUI));
    EXPECT_FALSE(Shown(ui->MenuUI));
    platform::Log::Clear();
    // The methods do not share one list of names: EnableUI rejects "pause", which GetUIStatus
    // accepts, and GetUI wants "tap_to_play_ui" where EnableUI takes "taptoplayui". A rejected
    // name leaves the current screen up.
    ui->EnableUI("pause");
    EXPECT_TRUE(platform::Log::Contains("VURKO EROOR YOU FUCKED UP"));
    EXPECT_TRUE(Shown(ui->GameUI));
    EXPECT_EQ(transitions(), before + 2) << "the transition plays even for a rejected name";
    EXPECT_EQ(ui->GetUI("tap_to_play_ui"), ui->TapToPlayUI.Get());
    EXPECT_EQ(ui->GetUI("taptoplayui"), nullptr);
    EXPECT_TRUE(platform::Log::Contains("VURKO! YOU FUCKED UP"));
    // "pause" and "taptoplay" are accepted too: the pause control and the tap-to-play screen.
    platform::Log::Clear();
    ui->EnablePauseButton(true);
    EXPECT_TRUE(ui->GetUIStatus("Pause"));
    ui->EnablePauseButton(false);
    EXPECT_FALSE(ui->GetUIStatus("pause"));
    ui->EnableUI("taptoplayui");
    EXPECT_TRUE(ui->GetUIStatus("taptoplay"));
    ui->EnableUI("menu");
    EXPECT_FALSE(ui->GetUIStatus("taptoplay"));
    // GetUIStatus returns false both for a hidden screen and for an unknown name; only the log
    // line tells them apart. So the log must still be without it here, and hold it after "shop".
    EXPECT_FALSE(platform::Log::Contains("Vurko! Greskaaa sjebo sam nesto"));
    EXPECT_FALSE(ui->GetUIStatus("shop"));
    EXPECT_TRUE(platform::Log::Contains("Vurko! Greskaaa sjebo sam nesto"));
}

TEST_F(ScreensTest, CheckboxesDriveTheSpeedometerAndEffects) {
    PlayFromMenu();
    ui->PauseBtn();
    auto& box = *GameObjects::Instance->PauseUISpeedomterCheckbox->GetComponent<platform::UICheckbox>();
    // The speedometer starts out shown, so the first click hides it and the second brings it back.
    box.Click();
    EXPECT_FALSE(GameObjects::Instance->GameUISpeedometer->activeSelf());
    box.Click();
    EXPECT_TRUE(GameObjects::Instance->GameUISpeedometer->activeSelf());
    platform::Log::Clear();
    GameObjects::Instance->PauseUIMuteCheckbox->GetComponent<platform::UICheckbox>()->Click();
    EXPECT_TRUE(platform::Log::Contains("PAUSE : True"));
}

// A window reports focus and keys from its first moment, before the UI has found its screens.
TEST(WindowEventsTest, FocusLossAndEscapeBeforeTheFirstFrameChangeNothing) {
    gulpo::test::TempDir dir;
    gulpo::test::TestGame game(dir.str());
    gulpo::GameScene::FocusLost(*game.scene);
    gulpo::GameScene::PauseKey(*game.scene);
    // The screens are found in this frame. Had either event been kept or acted on, the game would
    // now be paused instead of showing the menu with time running.
    game.Frames(1);
    EXPECT_TRUE(gulpo::Reference::Instance->UIManager->GetUIStatus("menu"));
    EXPECT_EQ(game.scene->timeScale, 1);
}

}  // namespace

namespace {

// A window can lose the focus before the game's first frame (a desktop that gives it none).
TEST(FocusLostEarly, BeforeTheFirstFrameChangesNothing) {
    TempDir dir;
    TestGame game(dir.str());
    gulpo::GameScene::FocusLost(*game.scene);
    game.Frames(1);
    // By now the screens are known, but with the menu up there is no run to pause, so the pause
    // panel must stay closed.
    gulpo::GameScene::FocusLost(*game.scene);
    EXPECT_TRUE(Reference::Instance->UIManager->MenuUI->activeSelf());
    EXPECT_FALSE(Reference::Instance->UIManager->PauseUI->activeSelf());
}

}  // namespace

namespace {

// The screens are taken by their place among the canvas's children; a canvas whose child is not
// the screen the order names says so instead of driving the wrong panel silently.
TEST(ScreenOrderTest, AChildOutOfOrderIsNamedInTheLog) {
    TempDir dir;
    TestGame game(dir.str());
    game.ExpectErrors();
    platform::GameObject* canvas = game.scene->FindWithTag("Canvas");
    ASSERT_NE(canvas, nullptr);
    // Renamed before the first frame, because the order is checked during it. The index counts
    // from 0, so this is the fourth child.
    canvas->transform().GetChild(3)->name = "NotThePause";
    platform::Log::Clear();
    game.Frames(1);
    EXPECT_EQ(platform::Log::Errors(), std::vector<std::string>{"UI: canvas child 3 is not the screen PauseUI"});
}

}  // namespace

namespace {

// The menu's corner buttons lie under the shop and the wheel: a press where one of them shows
// through nothing while a panel is open, so it must reach the panel, not the button.
TEST(MenuCornerButtonsTest, AnOpenShopOrWheelCoversThem) {
    struct Corner {
        const char* button;
        const char* panel;
        platform::Vec2 at;
    } corners[] = {{"MenuLeaderboardButton", "LeaderboardUI", {-880, 450}},
                   {"MenuSettingsButton", "SettingsUI", {880, 450}}};
    enum class Open { Nothing, Shop, Wheel };
    // Indexed by the value of Open, so the two lists must keep the same order.
    const char* openName[] = {"nothing", "the shop", "the wheel"};
    for (const Corner& corner : corners) {
        for (Open open : {Open::Nothing, Open::Shop, Open::Wheel}) {
            TempDir dir;
            TestGame game(dir.str());
            platform::UIInput clicks(*game.scene);
            game.Frames(1);
            if (open == Open::Shop) Reference::Instance->ShopManager->OpenShop();
            if (open == Open::Wheel) Reference::Instance->SpiningManager->EnableWheel(true);
            game.Frames(30);
            // The press goes in by position, not through the button's handler, so whatever lies on
            // top there receives it.
            clicks.Press(corner.at);
            game.Frames(2);
            bool opened = game.scene->FindByName(corner.panel)->activeSelf();
            // The case with nothing open proves that the position really hits the button; without
            // it the covered cases would also pass on a press that missed.
            EXPECT_EQ(opened, open == Open::Nothing) << corner.button << " with " << openName[int(open)] << " open";
        }
    }
}

}  // namespace
