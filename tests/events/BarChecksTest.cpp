/*
 * Plays a real game frame by frame and checks how health, power and score show in the bars and in
 * the world. The fixture starts a run, then switches off the distance score and opens the menu UI,
 * so the values stay as the tests set them. A test usually sets a value through the game manager,
 * runs one or more frames so that the game's own update can react, and then reads the objects on
 * screen.
 */
#include <gtest/gtest.h>

#include "TestGame.hpp"
#include "events/Event.hpp"
#include "platform/animation/Animator.hpp"
#include "platform/ui/UIText.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/UIManager.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"

namespace {

using gulpo::GameObjects;
using gulpo::Reference;
using gulpo::TheGameManager;
using gulpo::test::InfoMessage;
using gulpo::test::TempDir;
using gulpo::test::TestGame;

class BarChecksTest : public ::testing::Test {
  protected:
    BarChecksTest() : game(dir.str()) {
        game.Frames(1);
        Reference::Instance->UIManager->StartPlaying();
        gm = TheGameManager::Instance.Get();
        player = Reference::Instance->PlayerMotor.Get();
        gm->IsPlaying = false;  // no distance score: the tests set the score themselves
        Reference::Instance->UIManager->EnableUI("menu");  // no border burn
        game.Frames(1);
        player->SetPosition({0, 0, 1});
    }
    platform::Animator& HpBar() { return *GameObjects::Instance->HPBar->GetComponent<platform::Animator>(); }
    // The power bar is shown and hidden through its parent, so the tests read the parent's active
    // flag and not the bar's own.
    platform::GameObject& PowerFrame() { return *GameObjects::Instance->UltimateBar->transform().parent(); }
    // Declared before game: members are built in this order and destroyed in reverse, so the path
    // is ready for game's constructor and the directory outlives the game.
    TempDir dir;
    TestGame game;
    TheGameManager* gm = nullptr;
    gulpo::PlayerMotor* player = nullptr;
};

TEST_F(BarChecksTest, LowHpAnimationAndBlurOnlyWhileDrunk) {
    gm->SetHP(5);
    game.Frames(1);
    EXPECT_EQ(HpBar().playCount("HpBarLowHp"), 0) << "exactly 5 is not drunk";
    EXPECT_FALSE(GameObjects::Instance->GameUIBlurImage->activeSelf());
    gm->SetHP(4.9f);
    player->SetPosition({0, 0, 1});
    game.Frames(3);
    EXPECT_EQ(HpBar().currentState(), "HpBarLowHp");
    EXPECT_EQ(HpBar().playCount("HpBarLowHp"), 1) << "asked every frame, it keeps running";
    EXPECT_TRUE(GameObjects::Instance->GameUIBlurImage->activeSelf());
    // HP is still 4.9 here, so being drunk is not enough: save mode alone takes the blur away.
    player->StartSequence(player->EnableSaveMode());
    game.Frames(1);
    EXPECT_FALSE(GameObjects::Instance->GameUIBlurImage->activeSelf()) << "no blur outside true normal mode";
}

TEST_F(BarChecksTest, PowerBarShowsWhileItCanFillAndAFullBarStartsThePowerMode) {
    gm->SetHP(float(gm->MaxHP));
    gm->SetPower(0);
    game.Frames(1);
    EXPECT_FALSE(PowerFrame().activeSelf());
    gm->SetPower(10);
    game.Frames(1);
    EXPECT_TRUE(PowerFrame().activeSelf());
    gm->SetHP(20);
    game.Frames(1);
    EXPECT_FALSE(PowerFrame().activeSelf()) << "hidden below full HP";
    EXPECT_EQ(gm->Power(), 10) << "the power is kept";

    gm->SetHP(float(gm->MaxHP));
    gm->SetPower(float(gm->MaxPower));
    // Car mode holds back a full bar for two frames; the same bar fires on the first frame after
    // the return to normal.
    player->SetMode("car");
    game.Frames(2);
    EXPECT_EQ(gm->Power(), float(gm->MaxPower)) << "not in a car";
    player->SetMode("normal");
    game.Frames(1);
    EXPECT_EQ(gm->Power(), 0) << "a full bar in normal flight fires and empties";
}

TEST_F(BarChecksTest, RecordMarkerStandsAheadOnceARunNearsTheRecord) {
    auto& marker = *GameObjects::Instance->NewHighScoreAlert;
    // Without a record the marker needs more than 100 points. With a record of 1000 it appears
    // from 951, when fewer than 50 points are missing.
    struct Case {
        int high, below, above;
    } cases[] = {{0, 100, 101}, {1000, 950, 951}};
    for (const Case& c : cases) {
        // The case before leaves the marker showing, so it is hidden by hand.
        marker.SetActive(false);
        gm->HighScore = c.high;
        gm->SetScore(c.below);
        game.Frames(1);
        EXPECT_FALSE(marker.activeSelf()) << c.high;
        gm->SetScore(c.above);
        // Read before the frame. He flies on a little during it, hence the tolerance of half a
        // unit around 40.
        float x = player->transform().position().x;
        game.Frames(1);
        EXPECT_TRUE(marker.activeSelf()) << c.high;
        EXPECT_NEAR(marker.transform().position().x, x + 40, 0.5f);
        EXPECT_EQ(marker.transform().position().y, 0);
    }
    Reference::Instance->UIManager->StartPlaying();
    EXPECT_FALSE(marker.activeSelf()) << "the next run hides it";
}

TEST_F(BarChecksTest, PoliceTapeHealsAndStays) {
    gm->SetHP(7);
    auto& tape = *GameObjects::Instance->NewHighScoreAlert;
    tape.SetActive(true);
    // Laid on top of him, so that the game's own contact handling does the healing.
    tape.transform().SetPosition(player->transform().position());
    game.Frames(2);
    EXPECT_EQ(gm->HP(), float(gm->MaxHP));
    EXPECT_TRUE(GameObjects::Instance->NewHighScoreAlert.Alive());
    Reference::Instance->Event->RaceCarTapeOnTriggerEnter();
    EXPECT_EQ(InfoMessage(), "Bravoo!!!");
}

}  // namespace
