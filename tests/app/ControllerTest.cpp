/*
 * Plays the whole game headlessly through emulated controllers and checks which screen, focus ring
 * and touch state result. A pad's buttons and axes are set through SDL, and the game sees them
 * once a frame has run, so nearly each step is a change, some frames, then a check. The fixture
 * joins the controllers and the focus to the game's scene before the tests plug in a pad. The
 * tests cover a full run, focus inside the panel on top, and plugging in or out during play.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "TestGame.hpp"
#include "platform/input/GameController.hpp"
#include "platform/input/Input.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UICheckbox.hpp"
#include "platform/ui/UIFocus.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/SettingsManager.hpp"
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

// A controller plugged in through SDL's virtual joystick, mapped as a standard game controller.
class VirtualPad {
  public:
    VirtualPad() {
        // Zeroing leaves the fields not set below, the callbacks among them, empty instead of
        // holding stack garbage.
        SDL_VirtualJoystickDesc d;
        SDL_zero(d);
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        // One bit per button or axis marks it as present: with SDL's six axes, (1 << 6) - 1 is 63,
        // the six lowest bits.
        d.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        d.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        d.name = "Test pad";
        int index = SDL_JoystickAttachVirtualEx(&d);
        EXPECT_GE(index, 0) << SDL_GetError();
        stick_ = SDL_JoystickOpen(index);
        // The device index can shift when another device leaves, while the instance id stays with
        // this pad, so the id is what Unplug searches by.
        id_ = SDL_JoystickInstanceID(stick_);
    }
    ~VirtualPad() { Unplug(); }
    void Set(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(stick_, b, down ? 1 : 0); }
    // The value must fit 16 bits, -32768 to 32767, with 0 as the centred stick.
    void Axis(SDL_GameControllerAxis a, int value) { SDL_JoystickSetVirtualAxis(stick_, a, Sint16(value)); }
    // Works once: closing clears stick_, so the destructor does nothing after a test has unplugged
    // the pad itself. Detaching takes a device index, which is looked up afresh from the id so
    // that another pad still plugged in is left alone.
    void Unplug() {
        if (!stick_) return;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
        SDL_JoystickClose(stick_);
        stick_ = nullptr;
    }

  private:
    SDL_Joystick* stick_ = nullptr;
    SDL_JoystickID id_ = -1;
};

class ControllerTest : public ::testing::Test {
  protected:
    ControllerTest() : game(dir.str()), focus(*game.scene), pads(*game.scene) {
        gulpo::GameScene::ConnectController(*game.scene, pads, focus);
        // GoogleTest's ASSERT macros cannot stand in a constructor, so a failure here is recorded
        // and construction goes on.
        EXPECT_TRUE(pads.Open());
        ui = Reference::Instance->UIManager.Get();
        gm = TheGameManager::Instance.Get();
    }
    // A press and a release, one frame each.
    void Tap(VirtualPad& pad, SDL_GameControllerButton b) {
        pad.Set(b, true);
        game.Frames(1);
        // Without a frame for each half, a second Tap of the same button would look like one long
        // hold.
        pad.Set(b, false);
        game.Frames(1);
    }
    // The name of the focused control's object, or an empty string when nothing has the focus.
    std::string Focused() {
        platform::Component* c = focus.focused();
        return c ? c->gameObject().name : "";
    }
    bool Shown(const platform::Ref<platform::GameObject>& o) { return o->activeSelf(); }

    // The order matters: the game keeps its files in dir, and focus and pads are built on the
    // game's scene. Destruction runs backwards, so both are gone before the scene and the game
    // before its folder.
    TempDir dir;
    TestGame game;
    platform::UIFocus focus;
    platform::GameController pads;
    gulpo::UIManager* ui = nullptr;
    TheGameManager* gm = nullptr;
};

TEST_F(ControllerTest, ARunFromTheMenuToTheAfterRunScreenWithAControllerAlone) {
    gm->GulpoExtraLives = 0;
    game.Frames(1);
    EXPECT_EQ(Focused(), "") << "no ring without a controller";
    VirtualPad pad;
    game.Frames(1);
    ASSERT_EQ(pads.connected(), 1);
    EXPECT_EQ(Focused(), "PlayButton");

    Tap(pad, SDL_CONTROLLER_BUTTON_A);
    EXPECT_TRUE(Shown(ui->TapToPlayUI));
    Tap(pad, SDL_CONTROLLER_BUTTON_A);  // the whole screen is the tap
    gulpo::PlayerMotor& player = *Reference::Instance->PlayerMotor;
    EXPECT_EQ(player.GetMode(), "zig_zag");
    // The length is in seconds at 60 frames each, plus five frames to spare; a length of 2 would
    // give 125 frames.
    game.Frames(int(gulpo::RunInFlight::kLength * 60) + 5);
    ASSERT_TRUE(Shown(ui->GameUI));
    ASSERT_TRUE(gm->IsPlaying);
    EXPECT_EQ(Focused(), "") << "the pause control is Start's, so A stays the finger";

    // A held lifts Gulpo; let go, he sinks.
    float y0 = player.transform().position().y;
    pad.Set(SDL_CONTROLLER_BUTTON_A, true);
    game.Frames(20);
    float y1 = player.transform().position().y;
    EXPECT_GT(y1, y0 + 0.5f);
    pad.Set(SDL_CONTROLLER_BUTTON_A, false);
    // Compared with y1, the height at letting go, not with the starting height; he gets twice as
    // long to sink as he had to rise.
    game.Frames(40);
    EXPECT_LT(player.transform().position().y, y1);

    // Start pauses and resumes; in the pause panel the d-pad moves the focus.
    Tap(pad, SDL_CONTROLLER_BUTTON_START);
    ASSERT_TRUE(Shown(ui->PauseUI));
    EXPECT_EQ(Focused(), "ResumeButton");
    Tap(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_NE(Focused(), "ResumeButton");
    // Over the pause panel, the settings panel closes first.
    gulpo::SettingsManager& settings = *Reference::Instance->SettingsManager;
    settings.OpenSettings();
    Tap(pad, SDL_CONTROLLER_BUTTON_START);
    EXPECT_FALSE(settings.IsOpen());
    EXPECT_TRUE(Shown(ui->PauseUI));
    Tap(pad, SDL_CONTROLLER_BUTTON_START);
    EXPECT_TRUE(Shown(ui->GameUI));
    EXPECT_TRUE(gm->IsPlaying);
    EXPECT_EQ(Focused(), "");

    // Held against the top border until he burns out.
    pad.Set(SDL_CONTROLLER_BUTTON_A, true);
    // Gives up after 7200 frames, two minutes of play, so a run that does not end fails the
    // assertion below instead of hanging.
    for (int i = 0; i < 120 * 60 && !Shown(ui->ResetUI); ++i) game.Frames(1);
    ASSERT_TRUE(Shown(ui->ResetUI)) << "hp " << gm->HP();
    // Let go before the after-run screen is used, so that the later tap of A counts as a new
    // press.
    pad.Set(SDL_CONTROLLER_BUTTON_A, false);
    game.Frames(1);
    EXPECT_FALSE(platform::Input::Of(*game.scene).IsTouching());
    EXPECT_EQ(Focused(), "PlayAgainButton");
    Tap(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    EXPECT_EQ(Focused(), "ResetHomeButton");
    Tap(pad, SDL_CONTROLLER_BUTTON_A);
    EXPECT_TRUE(Shown(ui->MenuUI));
}

// The focus goes over whatever the screen or panel on top holds, the stick as well as the d-pad.
TEST_F(ControllerTest, TheFocusStaysOnTheControlsOfThePanelOnTop) {
    game.Frames(1);
    VirtualPad pad;
    game.Frames(1);
    EXPECT_EQ(Focused(), "PlayButton");
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 30000);
    game.Frames(1);
    std::string right = Focused();
    EXPECT_NE(right, "PlayButton");
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 20000);  // still pushed: no second move
    game.Frames(1);
    EXPECT_EQ(Focused(), right);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    game.Frames(1);

    // The settings panel takes the focus; nothing of the menu under it can be reached.
    Reference::Instance->SettingsManager->OpenSettings();
    game.Frames(1);
    const platform::GameObject* panel = Reference::Instance->SettingsManager->SettingsUI.Get();
    // Climbs from the focused object through its parents until it meets the panel or runs out at
    // the root. It dereferences the focus, so the loop below first asserts that there is one.
    auto inPanel = [&] {
        for (const platform::GameObject* o = &focus.focused()->gameObject(); o; o = o->transform().parent())
            if (o == panel) return true;
        return false;
    };
    for (auto b : {SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                   SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
                   SDL_CONTROLLER_BUTTON_DPAD_DOWN}) {
        Tap(pad, b);
        ASSERT_NE(focus.focused(), nullptr);
        EXPECT_TRUE(inPanel()) << Focused();
    }
    // A works a box the focus lands on as a click does.
    while (!dynamic_cast<platform::UICheckbox*>(focus.focused()) && focus.Move({0, -1})) {
    }
    // The loop above ends on a checkbox or when Move returns false; in the second case the cast
    // gives null and the assertion stops the test.
    auto* box = dynamic_cast<platform::UICheckbox*>(focus.focused());
    ASSERT_NE(box, nullptr);
    bool was = box->isOn;
    Tap(pad, SDL_CONTROLLER_BUTTON_A);
    EXPECT_NE(box->isOn, was);
    EXPECT_TRUE(box->focused) << "the ring is drawn from the control's flag";
}

// Two pads share the run, so each unplugging shows which state depends on a pad leaving and which
// on none being left.
TEST_F(ControllerTest, UnpluggingDuringARunPausesItAndPluggingInChangesNothing) {
    VirtualPad first;
    game.Frames(1);
    ui->StartPlaying();
    game.Frames(5);
    VirtualPad second;  // plugged in mid-run: the run goes on
    game.Frames(1);
    EXPECT_EQ(pads.connected(), 2);
    EXPECT_TRUE(gm->IsPlaying);
    EXPECT_TRUE(Shown(ui->GameUI));
    // Unplugged while held: the finger lets go, and the run pauses.
    first.Set(SDL_CONTROLLER_BUTTON_A, true);
    game.Frames(1);
    EXPECT_TRUE(platform::Input::Of(*game.scene).IsTouching());
    // A is not released first, so the end of the touch checked below has to come from the
    // unplugging alone.
    first.Unplug();
    game.Frames(2);
    EXPECT_EQ(pads.connected(), 1);
    EXPECT_TRUE(Shown(ui->PauseUI));
    EXPECT_FALSE(gm->IsPlaying);
    // Time stands still while paused, yet frames still read the pads, which is how Start can
    // resume the run below.
    EXPECT_EQ(game.scene->timeScale, 0);
    EXPECT_FALSE(platform::Input::Of(*game.scene).IsTouching());
    // The other one resumes it; unplugging in the menu changes nothing.
    second.Set(SDL_CONTROLLER_BUTTON_START, true);
    game.Frames(1);
    EXPECT_TRUE(gm->IsPlaying);
    // Leaves the run before the last pad goes, so the unplugging meets the menu and must not bring
    // up the pause panel.
    ui->HomeBtn();
    second.Unplug();
    game.Frames(1);
    EXPECT_EQ(pads.connected(), 0);
    EXPECT_TRUE(Shown(ui->MenuUI));
    EXPECT_FALSE(Shown(ui->PauseUI));
    EXPECT_EQ(Focused(), "") << "no ring once no controller is left";
}

}  // namespace
