/*
 * Plays the game in-process through its keys and checks which control has the focus, which screen
 * is open and how the player moves. A key goes to GameScene::KeyDown first, which works the menus
 * through UIKeys and UIFocus. A Space or Up it does not take is passed to the input as a held key,
 * which lifts the player in a run. Frames must pass between steps for the game to act on them.
 */
#include <gtest/gtest.h>

#include <string>

#include "TestGame.hpp"
#include "platform/input/Input.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UIFocus.hpp"
#include "platform/ui/UIKeys.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/UIManager.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"
#include "wiring/GameScene.hpp"
#include "wiring/RunInFlight.hpp"
#include "wiring/ui/UiNames.hpp"

namespace {

using gulpo::GameScene;
using gulpo::Reference;
using gulpo::UiNames;
using gulpo::test::TempDir;
using gulpo::test::TestGame;
using Key = platform::UIKeys::Key;

// The desktop's keys as the window hands them over: a key the game does not take is Space or Up
// held for flying.
class KeyboardTest : public ::testing::Test {
  protected:
    KeyboardTest() : game(dir.str()), focus(*game.scene), keys(*game.scene, focus) {
        ui = Reference::Instance->UIManager.Get();
        game.Frames(1);
    }
    // A press and, a frame later, its release; true when the game took the press.
    bool Press(Key k) {
        bool taken = GameScene::KeyDown(*game.scene, keys, k);
        // Only an untaken Space or Up becomes a hold. A taken one must not, or the key that
        // presses a button would lift the player too.
        if (!taken && (k == Key::Space || k == Key::Up)) platform::Input::Of(*game.scene).SetKeyHeld(true);
        game.Frames(1);
        platform::Input::Of(*game.scene).SetKeyHeld(false);
        // A frame with the key up, so the next press starts fresh and does not continue this one.
        game.Frames(1);
        return taken;
    }
    // The name of the focused object, or an empty string when nothing has the focus.
    std::string Focused() {
        platform::Component* c = focus.focused();
        return c ? c->gameObject().name : "";
    }
    // False as well when the object does not exist or when a parent of it is hidden.
    bool Open(const char* name) {
        platform::GameObject* o = game.scene->FindByName(name);
        return o && o->ActiveInHierarchy();
    }
    // Clicks the button directly and not through the keys, so the ring stays as it was. A failed
    // assert ends only this helper; the test that called it goes on.
    void Click(const char* name) {
        platform::GameObject* o = game.scene->FindByName(name);
        ASSERT_NE(o, nullptr) << name;
        ASSERT_TRUE(o->Require<platform::UIButton>().Click()) << name;
        game.Frames(1);
    }

    // Members are built in the order declared: the game needs the folder, the focus needs the
    // game's scene, and the keys need both.
    TempDir dir;
    TestGame game;
    platform::UIFocus focus;
    platform::UIKeys keys;
    gulpo::UIManager* ui = nullptr;
};

TEST_F(KeyboardTest, ArrowsShowAndMoveTheRingEnterPressesAndTheRunFliesOnSpaceAndUp) {
    gulpo::TheGameManager::Instance->GulpoExtraLives = 0;
    EXPECT_FALSE(Press(Key::Space)) << "no ring yet: Space is a finger";
    EXPECT_EQ(Focused(), "");
    EXPECT_TRUE(Press(Key::Down));
    EXPECT_EQ(Focused(), UiNames::kPlayButton) << "the first arrow shows the ring where the focus is";
    EXPECT_TRUE(Press(Key::Right));
    ASSERT_EQ(Focused(), UiNames::kMenuSettingsButton);
    EXPECT_TRUE(Press(Key::Enter));
    EXPECT_TRUE(Open(UiNames::kSettingsCloseButton));
    EXPECT_TRUE(Press(Key::Escape));
    EXPECT_FALSE(Open(UiNames::kSettingsCloseButton));
    // The mouse takes the ring away; the next arrow brings it back on the first control.
    keys.PointerUsed();
    EXPECT_FALSE(focus.shown());
    EXPECT_TRUE(Press(Key::Up));
    ASSERT_EQ(Focused(), UiNames::kPlayButton);
    EXPECT_TRUE(Press(Key::Enter));
    EXPECT_TRUE(ui->TapToPlayUI->activeSelf());
    // Space is taken here and sets the flying mode at once, but the game screen is not checked
    // until the run-in is over.
    EXPECT_TRUE(Press(Key::Space));
    gulpo::PlayerMotor& player = *Reference::Instance->PlayerMotor;
    EXPECT_EQ(player.GetMode(), "zig_zag");

    // The length is in seconds, at 60 frames each. The 5 frames more make up for the fraction the
    // cast drops and let the screen change.
    game.Frames(int(gulpo::RunInFlight::kLength * 60) + 5);
    ASSERT_TRUE(ui->GameUI->activeSelf());
    EXPECT_EQ(Focused(), "") << "nothing in a run is for the keys";
    float y0 = player.transform().position().y;
    // KeyDown is called directly because Press would hold the key for one frame, too short to
    // measure a climb. The hold of 20 frames is a third of a second.
    EXPECT_FALSE(GameScene::KeyDown(*game.scene, keys, Key::Up)) << "Up lifts in a run";
    EXPECT_FALSE(GameScene::KeyDown(*game.scene, keys, Key::Space));
    platform::Input::Of(*game.scene).SetKeyHeld(true);
    game.Frames(20);
    platform::Input::Of(*game.scene).SetKeyHeld(false);
    EXPECT_GT(player.transform().position().y, y0 + 0.5f);

    // Escape pauses, the arrows work the pause panel, Escape goes on.
    EXPECT_TRUE(Press(Key::Escape));
    ASSERT_TRUE(ui->PauseUI->activeSelf());
    EXPECT_EQ(Focused(), UiNames::kResumeButton);
    EXPECT_TRUE(Press(Key::Escape));
    EXPECT_TRUE(ui->GameUI->activeSelf());
    EXPECT_FALSE(ui->PauseUI->activeSelf());
}

// The click leaves the ring hidden, and on the bare menu a Space without the ring is not taken. On
// this screen it is, and it starts the run.
TEST_F(KeyboardTest, SpaceStartsFromTheTapToPlayScreenWithoutTheRing) {
    Click(UiNames::kPlayButton);
    ASSERT_TRUE(ui->TapToPlayUI->activeSelf());
    EXPECT_FALSE(focus.shown());
    EXPECT_TRUE(Press(Key::Space));
    EXPECT_EQ(Reference::Instance->PlayerMotor->GetMode(), "zig_zag");
    EXPECT_FALSE(ui->TapToPlayUI->activeSelf());
}

// Escape closes the panel on top as its own button would; on the bare menu there is nothing to
// go back to.
TEST_F(KeyboardTest, EscapeClosesEachPanelOfTheMenu) {
    struct Case {
        const char* opener;
        const char* close;
    };
    gulpo::TheGameManager::Instance->LastRewardRecivedTime = "0";  // the wheel is ready
    game.Frames(1);
    for (const Case& c : {Case{UiNames::kShopButton, UiNames::kShopCloseButton},
                          Case{UiNames::kWheelButton, UiNames::kWheelCloseButton},
                          Case{UiNames::kMenuSettingsButton, UiNames::kSettingsCloseButton},
                          Case{UiNames::kMenuLeaderboardButton, UiNames::kLeaderboardCloseButton}}) {
        SCOPED_TRACE(c.opener);
        Click(c.opener);
        // Shows that the panel did open, so that finding it closed after Escape means something.
        ASSERT_TRUE(Open(c.close));
        EXPECT_TRUE(Press(Key::Escape));
        EXPECT_FALSE(Open(c.close));
        EXPECT_TRUE(ui->MenuUI->activeSelf());
    }
    // A key with no meaning is not taken, and with no panel open going back reports false.
    EXPECT_FALSE(GameScene::KeyDown(*game.scene, keys, Key::Other));
    EXPECT_FALSE(GameScene::BackKey(*game.scene)) << "the bare menu is the root";
}

TEST_F(KeyboardTest, EscapeOnTheAfterRunScreenGoesHome) {
    gulpo::TheGameManager::Instance->GulpoExtraLives = 0;
    ui->StartPlaying();
    platform::Input::Of(*game.scene).SetKeyHeld(true);
    // Flies with the key held until the after-run screen comes up. The limit of 7200 frames, two
    // minutes of play, turns a run that never ends into a failed assert and not a hang.
    for (int i = 0; i < 120 * 60 && !ui->ResetUI->activeSelf(); ++i) game.Frames(1);
    platform::Input::Of(*game.scene).SetKeyHeld(false);
    ASSERT_TRUE(ui->ResetUI->activeSelf());
    EXPECT_TRUE(Press(Key::Escape));
    EXPECT_TRUE(ui->MenuUI->activeSelf());
}

}  // namespace
