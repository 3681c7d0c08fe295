/*
 * Drives a started game frame by frame and checks what the player would see on the menus, the
 * shop, the wheel and the run's displays. The tests change state through the game's managers or by
 * pressing controls, step frames where a screen needs time to follow, and then read back what is
 * drawn. Most of that reading goes through a walk over the canvas, which reports placement, tint
 * and dimming, so a hidden object is simply not found. Positions are in canvas units measured from
 * the centre of the screen, with y growing upwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "CanvasBox.hpp"
#include "TestGame.hpp"
#include "events/Event.hpp"
#include "meta/LeaderboardPanel.hpp"
#include "meta/ShopManager.hpp"
#include "meta/SpiningManager.hpp"
#include "meta/TimedReward.hpp"
#include "platform/core/LocalClock.hpp"
#include "platform/render/Camera.hpp"
#include "platform/ui/Font.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UICheckbox.hpp"
#include "platform/ui/UIImage.hpp"
#include "platform/ui/UIRenderer.hpp"
#include "platform/ui/UIText.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/ExtraScoreMotor.hpp"
#include "presentation/SettingsManager.hpp"
#include "presentation/UIManager.hpp"
#include "state/GameFacts.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"
#include "wiring/RunInFlight.hpp"
#include "wiring/ui/UiNames.hpp"
#include "world/BackgroundPlacer.hpp"

namespace {

using gulpo::GameObjects;
using gulpo::Reference;
using gulpo::test::Box;
using gulpo::test::TempDir;
using gulpo::test::TestGame;
using platform::GameObject;
using platform::UIRenderer;
using platform::Vec2;

// What the screens show, read as the UI drawer places it.
class HudTest : public gulpo::test::StartedGame {
  protected:
    HudTest() {
        // The base fixture is constructed first, so the game's singletons already exist when they
        // are read here. In a constructor of its own without that base, these lines would
        // dereference nothing.
        player = Reference::Instance->PlayerMotor.Get();
        o = GameObjects::Instance.Get();
    }
    // The placement of an object as drawn now; false when it is not drawn.
    bool Placed(const GameObject& which, UIRenderer::Placement& out) {
        bool found = false;
        // Objects are matched by address, not by name, so two objects with the same name cannot be
        // confused. When nothing matches, `out` keeps whatever it held before.
        UIRenderer::VisitCanvas(*game.scene, [&](GameObject& obj, const UIRenderer::Placement& at) {
            if (&obj == &which) {
                out = at;
                found = true;
            }
        });
        return found;
    }
    // Joins the object's own colour with what its placement does to it, so fading applied by a
    // parent counts too. An object that is not drawn gives 0, and one with neither text nor image
    // is taken as opaque white.
    float DrawnAlpha(const GameObject& which) {
        UIRenderer::Placement at;
        if (!Placed(which, at)) return 0;
        platform::Color c = platform::Color::White();
        if (auto* t = which.GetComponent<platform::UIText>()) c = t->color;
        // Comes after the text on purpose of order: where an object has both, the image's colour
        // is the one measured.
        if (auto* i = which.GetComponent<platform::UIImage>()) c = i->color;
        return UIRenderer::Drawn(c, at).a;
    }
    // An object that is not drawn counts as not dimmed, so a false result alone does not show that
    // the control is on the screen.
    bool Dimmed(const GameObject& which) {
        UIRenderer::Placement at;
        return Placed(which, at) && at.dimmed;
    }
    // Puts the player at a canvas point, as the camera shows it now.
    void PutPlayerAt(Vec2 canvas) {
        platform::Camera* cam = platform::Camera::Main(*game.scene);
        // Canvas units per world unit: half the canvas height over half the view height. With an
        // orthographic size of 5 this is 108, so a canvas x of -700 lies about 6.5 world units
        // left of the camera.
        float unit = 540 / cam->orthographicSize;
        platform::Vec3 eye = cam->transform().position();
        player->SetPosition({eye.x + canvas.x / unit, eye.y + canvas.y / unit, 1});
    }
    gulpo::PlayerMotor* player = nullptr;
    GameObjects* o = nullptr;
};

// The displays he flies under fade to about 40 % so he stays in sight, and come back after.
TEST_F(HudTest, DisplaysFadeWhileThePlayerIsBeneathThem) {
    ui->StartPlaying();
    game.Frames(1);
    GameObject& hp = *o->HPBar;
    GameObject& score = *o->GameUIScoreText;
    EXPECT_NEAR(DrawnAlpha(hp), 1, 1e-4);
    // The place is worked out from the camera as it stands, so it is set anew before every frame.
    // Thirty frames leave the fade time to settle near its final value.
    for (int i = 0; i < 30; ++i) {
        PutPlayerAt({-700, 470});  // at the top border, under the HP bar
        game.Frames(1);
    }
    EXPECT_NEAR(DrawnAlpha(hp), 0.4f, 0.02f);
    EXPECT_NEAR(DrawnAlpha(*o->GameUIHpPercantage), 0.4f, 0.02f);
    EXPECT_NEAR(DrawnAlpha(score), 1, 1e-4) << "only what he is under fades";
    for (int i = 0; i < 30; ++i) {
        PutPlayerAt({-700, 0});
        game.Frames(1);
    }
    EXPECT_NEAR(DrawnAlpha(hp), 1, 1e-4);
    // The same check at the opposite corner, so that the fade is not proved for the top displays
    // alone.
    for (int i = 0; i < 30; ++i) {
        PutPlayerAt({880, -470});  // at the bottom, over the money
        game.Frames(1);
    }
    EXPECT_NEAR(DrawnAlpha(*o->GameUIMoneyText), 0.4f, 0.02f);
}

// A control that cannot be pressed now is drawn dimmed, its caption with it.
TEST_F(HudTest, ControlsThatCannotBePressedLookDimmed) {
    GameObject& wheelButton = *Reference::Instance->TimedReward->Button;
    // Relies on the caption being the button's first child; putting another child before it would
    // make the caption checks look at the wrong object.
    GameObject& caption = *wheelButton.transform().GetChild(0);
    // A first start begins the wheel's hour.
    ASSERT_FALSE(wheelButton.GetComponent<platform::UIButton>()->interactable);
    EXPECT_TRUE(Dimmed(wheelButton)) << "the wheel is waiting";
    EXPECT_TRUE(Dimmed(caption));
    EXPECT_LT(DrawnAlpha(caption), 1);
    // A last reward at time 0 lies so far back that the wait is over. The button takes this up
    // during a frame, hence the step before the check.
    gulpo::TheGameManager::Instance->LastRewardRecivedTime = "0";
    game.Frames(1);
    EXPECT_FALSE(Dimmed(wheelButton)) << "ready";

    // Set before the screen is shown, and no frame runs before either check, so the dimming has to
    // follow the call at once.
    ui->EnableResetUIRewardedAddBtn(false);
    ui->EnableUI("reset");
    EXPECT_TRUE(Dimmed(*o->RestartUIRewardAddButton));
    ui->EnableResetUIRewardedAddBtn(true);
    EXPECT_FALSE(Dimmed(*o->RestartUIRewardAddButton));

    ui->StartPlaying();
    game.Frames(1);
    // The mode has to be on before the pause opens, as the checks follow the press on pause
    // without a frame between.
    player->AudiMode = true;
    ui->PauseBtn();
    EXPECT_TRUE(Dimmed(*o->PauseUIHomeButton)) << "no way home in the Audi";
    EXPECT_TRUE(Dimmed(*o->PauseUIResetButtom));
    EXPECT_FALSE(Dimmed(*game.scene->FindByName("ResumeButton")));
}

// Each control that cannot do its work now is drawn dimmed, and a press on it says why (in the
// info message or the panel's status) and changes nothing; once it can, it is bright again.
TEST_F(HudTest, ControlsThatWouldRefuseLookDimmedAndSayWhy) {
    gulpo::TheGameManager& gm = *gulpo::TheGameManager::Instance;
    gulpo::SettingsManager& settings = *Reference::Instance->SettingsManager;
    auto status = [&] { return gulpo::test::TextOf(*game.scene->FindByName(gulpo::UiNames::kLeaderboardStatus)); };
    auto info = [] { return gulpo::test::InfoMessage(); };
    // One row per control: `refusing` and `able` put the game on either side of the limit, and
    // `said` reads the place where the answer appears. The money rows sit right at the edge: 549
    // leaves the first skin 1 KM short while 550 is enough, and the gamble refuses at 10 but not
    // at 11. A null `able` means that only the refusal is tested.
    struct Case {
        const char* control;
        std::function<void()> refusing, able;
        std::function<std::string()> said;
        const char* why;
    } cases[] = {
        {"ShopSkin1", [&] { gm.SetMoney(549); }, [&] { gm.SetMoney(550); }, info, "Fali ti jos : 1KM"},
        {"ShopSkin2", [&] { gm.SetMoney(1099); }, [&] { gm.SetMoney(1100); }, info, "Fali ti jos : 1KM"},
        {gulpo::UiNames::kShopLifeButton, [&] { gm.SetMoney(999); }, [&] { gm.SetMoney(1000); }, info,
         "Jos sakupi para"},
        {gulpo::UiNames::kShopX3Button, [&] { gm.SetMoney(4999); }, [&] { gm.SetMoney(5000); }, info, "Fali Para"},
        {gulpo::UiNames::kShopX5Button, [&] { gm.SetMoney(9999); }, [&] { gm.SetMoney(10000); }, info, "Fali Para"},
        {gulpo::UiNames::kShopGambleButton, [&] { gm.SetMoney(10); }, [&] { gm.SetMoney(11); }, info,
         "vise od 10 KM"},
        {gulpo::UiNames::kWheelSpinButton, [&] { gm.LastRewardRecivedTime = std::to_string(platform::LocalClock::NowTicks()); },
         [&] { gm.LastRewardRecivedTime = "0"; }, info, "Nije proslo vrijeme"},
        {"SettingsMusicVolumeDown", [&] { settings.SetMusicVolume(0); }, [&] { settings.SetMusicVolume(10); }, info,
         "Tise ne moze"},
        {"SettingsEffectVolumeUp", [&] { settings.SetEffectVolume(100); }, [&] { settings.SetEffectVolume(90); }, info,
         "Jace ne moze"},
        {gulpo::UiNames::kLeaderboardRenameButton, [] {}, nullptr, status, "Bez veze nema novog imena"},
    };
    // Closes all four panels first, so that none left from the row before lies over the next, then
    // picks the one to open by how the control's name begins (`rfind(prefix, 0) == 0` is a
    // starts-with test). A new row whose name begins with none of these prefixes would be checked
    // with every panel closed.
    auto open = [&](const std::string& control) {
        Reference::Instance->ShopManager->ShopUI->SetActive(false);
        Reference::Instance->SpiningManager->EnableWheel(false);
        settings.CloseSettings();
        gulpo::LeaderboardPanel::Instance->ClosePanel();
        if (control.rfind("Shop", 0) == 0) Reference::Instance->ShopManager->OpenShop();
        if (control.rfind("Wheel", 0) == 0) Reference::Instance->SpiningManager->EnableWheel(true);
        if (control.rfind("Settings", 0) == 0) settings.OpenSettings();
        if (control.rfind("Leaderboard", 0) == 0) gulpo::LeaderboardPanel::Instance->OpenPanel();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        GameObject& control = *game.scene->FindByName(c.control);
        open(c.control);
        // Runs after the panel has opened, so the control must notice the change while it is on
        // the screen.
        c.refusing();
        game.Frames(2);
        EXPECT_TRUE(Dimmed(control));
        // Read only now, because `refusing` may itself have set the money.
        const int64_t money = gm.Money();
        // The click must be accepted although the control looks dimmed: a button that ignored it
        // could not say why. A failure here ends the whole test, not just this row.
        ASSERT_TRUE(control.Require<platform::UIButton>().Click()) << "a press is answered";
        game.Frames(1);
        // Looks for a part of the message, so the wording around it may change freely.
        EXPECT_NE(c.said().find(c.why), std::string::npos) << c.said();
        EXPECT_EQ(gm.Money(), money);
        if (!c.able) continue;
        c.able();
        game.Frames(2);
        EXPECT_FALSE(Dimmed(control));
    }
}

// The info message covers no control on any screen, and stays inside the wheel's panel.
TEST_F(HudTest, TheInfoMessageCoversNoControl) {
    GameObject& message = *o->InfoMessage;
    const auto& text = *message.GetComponent<platform::UIText>();
    // The scale is taken without its sign, since a mirrored object would otherwise swap the box's
    // edges. A 200 by 100 object at scale 0.5 around the origin gives -50 to 50 across and -25 to
    // 25 up. Rotation is not considered.
    auto boxOf = [&](const UIRenderer::Placement& at, Vec2 size) {
        Vec2 half{size.x * 0.5f * std::fabs(at.scale.x), size.y * 0.5f * std::fabs(at.scale.y)};
        return Box{{at.position.x - half.x, at.position.y - half.y},
                   {at.position.x + half.x, at.position.y + half.y}};
    };
    auto messageBox = [&] {
        UIRenderer::Placement at;
        Placed(message, at);
        // One line of text, as far as it rises while it shows.
        Box b = boxOf(at, {text.wrapWidth, text.fontSize * 1.3f});
        // Only the upper edge moves, so the box covers the message from where it starts to where
        // its rise ends.
        b.max.y += 16;
        return b;
    };
    struct Screen {
        const char* what;
        std::function<void()> show;
    } screens[] = {
        {"menu", [&] { ui->EnableUI("menu"); }},
        {"shop", [&] { Reference::Instance->ShopManager->OpenShop(); }},
        {"wheel", [&] { Reference::Instance->SpiningManager->EnableWheel(true); }},
        {"tap to play", [&] { ui->EnableUI("taptoplayui"); }},
        {"after the run", [&] { ui->EnableUI("reset"); }},
        {"in the game", [&] { ui->EnableUI("game"); }},
    };
    // This width is also the width of the message's box. At 0 the box would shrink to a line and
    // the overlap checks below would prove little.
    ASSERT_GT(text.wrapWidth, 0) << "long messages wrap";
    for (const Screen& sc : screens) {
        SCOPED_TRACE(sc.what);
        Reference::Instance->ShopManager->ShopUI->SetActive(false);
        Reference::Instance->SpiningManager->EnableWheel(false);
        sc.show();
        Box m = messageBox();
        EXPECT_TRUE(m.Inside({{-1110, -540}, {1110, 540}}));
        // Counts the controls that were compared, so a screen that shows none cannot pass by
        // having nothing to overlap. The tap and in-game screens are exempt from that demand.
        int controls = 0;
        UIRenderer::VisitCanvas(*game.scene, [&](GameObject& obj, const UIRenderer::Placement& at) {
            Vec2 size{0, 0};
            if (auto* b = obj.GetComponent<platform::UIButton>()) size = b->size;
            if (auto* c = obj.GetComponent<platform::UICheckbox>()) size = c->size;
            if (size.x <= 0 || size.x >= 2000) return;  // not a control, or a panel's blocker
            ++controls;
            EXPECT_FALSE(boxOf(at, size).Overlaps(m)) << obj.name;
        });
        if (std::string(sc.what) == "tap to play") {
            UIRenderer::Placement go;
            ASSERT_TRUE(Placed(*game.scene->FindByName("TapGo"), go));
            // As y grows upwards, the message's top has to stay more than 50 units below the
            // centre of that text.
            EXPECT_LT(m.max.y, go.position.y - 50) << "TAPNI ZA START stays clear";
        } else if (std::string(sc.what) != "in the game") {
            EXPECT_GT(controls, 0);
        }
    }
    // The loop ended on the in-game screen, so the menu is brought back before the wheel is opened
    // over it.
    ui->EnableUI("menu");
    Reference::Instance->SpiningManager->EnableWheel(true);
    UIRenderer::Placement panel;
    ASSERT_TRUE(Placed(*game.scene->FindByName("WheelPanel"), panel));
    EXPECT_TRUE(messageBox().Inside(
        boxOf(panel, game.scene->FindByName("WheelPanel")->GetComponent<platform::UIImage>()->size)));
}

// Owned skins carry a readable ribbon, and the look he wears is marked.
TEST_F(HudTest, TheShopMarksOwnedSkinsAndTheOneWorn) {
    auto& shop = *Reference::Instance->ShopManager;
    shop.OpenShop();
    gulpo::TheGameManager::Instance->SetMoney(5000);
    // Searches the card's direct children and finds a mark even while it is hidden, unlike
    // `wearing`, which sees only what is drawn.
    auto wornMark = [&](GameObject& card) -> GameObject* {
        for (int i = 0; i < card.transform().childCount(); ++i)
            if (card.transform().GetChild(i)->name == "Worn") return card.transform().GetChild(i);
        return nullptr;
    };
    // Returns the names of all cards whose mark is drawn. Comparing the whole list makes two marks
    // at once fail, as well as none.
    auto wearing = [&] {
        std::vector<std::string> marked;
        UIRenderer::VisitCanvas(*game.scene, [&](GameObject& obj, const UIRenderer::Placement&) {
            if (obj.name == "Worn") marked.push_back(obj.transform().parent()->name);
        });
        return marked;
    };
    game.Frames(1);
    EXPECT_EQ(wearing(), std::vector<std::string>{"ShopSkin0"}) << "the standard look";
    // The argument is not the number in the card's name: 1 is expected to mark ShopSkin3, with the
    // ribbon at index 2, and -2 further down brings the mark back to ShopSkin0.
    shop.BuySkin(1);
    game.Frames(1);
    EXPECT_EQ(wearing(), std::vector<std::string>{"ShopSkin3"});
    GameObject& owned = *shop.ShopBoughtStatusText[2];
    EXPECT_TRUE(owned.activeSelf());
    const auto& word = *owned.transform().GetChild(0)->GetComponent<platform::UIText>();
    EXPECT_EQ(word.text, "IMAŠ");
    EXPECT_GE(word.fontSize, 24) << "big enough to read";
    shop.GulpoDezoriButtonClick();
    game.Frames(1);
    EXPECT_EQ(wearing(), std::vector<std::string>{"ShopUIGulpoDezori"});
    shop.BuySkin(-2);
    game.Frames(1);
    EXPECT_EQ(wearing(), std::vector<std::string>{"ShopSkin0"});
    // This card is not the one worn, so the check is only that it has a mark to show.
    EXPECT_NE(wornMark(*game.scene->FindByName("ShopHighSkin10")), nullptr);
}

// The needle turns about the dial's hub, and the speed stays inside the dial's ring.
TEST_F(HudTest, TheSpeedometerNeedlePivotsOnTheHubAndItsLabelFits) {
    ui->StartPlaying();
    game.Frames(1);
    GameObject& dial = *o->GameUISpeedometer;
    GameObject& needle = *game.scene->FindByName("SpeedNeedle");
    const auto& hand = *needle.GetComponent<platform::UIImage>();
    for (float degrees : {120.0f, 0.0f, -120.0f}) {
        // No frame runs between turning the needle and reading its placement, so the run's own
        // speed has no chance to turn it elsewhere.
        needle.transform().SetLocalRotation(degrees);
        UIRenderer::Placement d, n;
        ASSERT_TRUE(Placed(dial, d));
        ASSERT_TRUE(Placed(needle, n));
        // The needle's art ends half way down its sprite.
        Vec2 base = n.position + platform::Rotate({(0.5f - hand.pivot.x) * hand.size.x * n.scale.x,
                                                   (0.5f - hand.pivot.y) * hand.size.y * n.scale.y},
                                                  n.rotation);
        // The offset from the pivot to the sprite's middle turns with the needle, so the result
        // must land on the hub at each angle. For a height of 100 and a pivot y of 0.25 the offset
        // is 25 before turning; with a wrong pivot the point would circle the hub instead.
        EXPECT_NEAR(base.x, d.position.x, 1) << degrees;
        EXPECT_NEAR(base.y, d.position.y, 1) << degrees;
    }
    const auto& label = *game.scene->FindByName("SpeedLabel")->GetComponent<platform::UIText>();
    platform::Font font(gulpo::GameFacts::FontPaths());
    ASSERT_TRUE(font.ok());
    int px = int(label.fontSize);
    // Measures a fixed text rather than the speed of the moment, so the result does not depend on
    // how the run goes. One font pixel is counted as one of the dial's units.
    const auto size = font.Measure(px, "260 km/h");
    ASSERT_TRUE(size);
    const int w = size->width, h = size->height;
    Vec2 at{game.scene->FindByName("SpeedLabel")->transform().localPosition().x,
            game.scene->FindByName("SpeedLabel")->transform().localPosition().y};
    const float ring = 86;  // the dial's dashed ring, in its own units
    // Each corner's distance from the dial's centre must stay under the ring. The corners use 0.4
    // of the text's height, not half. A label 100 wide and 30 high at (0, -40) has its far corners
    // at (±50, -52), about 72 from the centre, which fits.
    for (Vec2 corner : {Vec2{-0.5f, -0.4f}, {0.5f, -0.4f}, {-0.5f, 0.4f}, {0.5f, 0.4f}}) {
        Vec2 p{at.x + corner.x * float(w), at.y + corner.y * float(h)};
        EXPECT_LT(std::hypot(p.x, p.y), ring) << corner.x << "," << corner.y;
    }
}

// From the first frame of a run the ground reaches past the right edge of the view.
TEST_F(HudTest, NoPlainSkyAtTheRightEdgeAsARunStarts) {
    ui->EnableUI("taptoplayui");
    ui->TapToPlayBtn();
    // Lets the flight that opens the run pass, at 60 frames a second, with five frames to spare.
    game.Frames(int(gulpo::RunInFlight::kLength * 60) + 5);
    auto& placer = *Reference::Instance->BackgroundPlacer;
    for (int i = 0; i < 240; ++i) {
        game.Frames(1);
        platform::Camera* cam = platform::Camera::Main(*game.scene);
        // The orthographic size is half the view's height, so times the aspect it is half the
        // width, and adding the camera's x gives the right edge. It is read again each frame
        // because the camera may have moved.
        float right = cam->transform().position().x + cam->orthographicSize * gulpo::GameFacts::kAspect;
        ASSERT_LE(right, placer.SpawnPositionX() - 34.5f * 0.5f) << "frame " << i;
    }
}

// Floating "+N" texts stand apart, under the score's high-score bar.
TEST_F(HudTest, ScoreTextsDoNotPileUp) {
    ui->StartPlaying();
    game.Frames(1);
    // All six are eaten with no frame between, so the texts are compared at the places they were
    // given, before any of them has moved.
    for (int i = 0; i < 6; ++i) Reference::Instance->Event->GoodFoodOnTriggerEnter("baklava", "Player");
    std::vector<platform::Vec3> spots;
    for (const auto& obj : game.scene->objects())
        if (obj->GetComponent<gulpo::ExtraScoreMotor>() && obj->transform().parent() == ui->GameUI.Get())
            spots.push_back(obj->transform().localPosition());
    // Without the exact count, the pair checks would pass on an empty list.
    ASSERT_EQ(spots.size(), 6u);
    const float barY = o->GameUIHighScoreProgressContainer->transform().localPosition().y;
    for (size_t i = 0; i < spots.size(); ++i) {
        // The text's upper edge is taken as 31.2 above its centre. With the bar at 400, a text has
        // to be centred below 361.8.
        EXPECT_LT(spots[i].y + 52 * 0.6f, barY - 7) << "below the bar";
        // Being far enough apart in one direction is enough: texts at (0, 0) and (90, 0) pass,
        // while (0, 0) and (60, 50) fail. Starting at `i + 1` takes each pair once and never
        // compares a text with itself.
        for (size_t j = i + 1; j < spots.size(); ++j)
            EXPECT_TRUE(std::fabs(spots[i].x - spots[j].x) >= 90 || std::fabs(spots[i].y - spots[j].y) >= 55)
                << spots[i].x << "," << spots[i].y << " and " << spots[j].x << "," << spots[j].y;
    }
}

}  // namespace
