/*
 * Lets the player meet the special encounters and checks what each one changes, how long it lasts
 * and what its end gives back. Most tests call the event handler directly instead of flying into
 * an object, then count frames, taking 60 as one second. Mode, speed, scale, sprite and the mode
 * flags are shared by all these effects, so the harder tests start one effect inside another or
 * end the run halfway. Many tests hold him in "freeze" or clear the food, so that flight and
 * eating cannot blur the result. The parameterised tests build their own game; the others use the
 * run started by the fixture.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "TestGame.hpp"
#include "cues/AudioManager.hpp"
#include "events/Event.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "platform/ui/UIText.hpp"
#include "player/CameraZoomOut.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/MagnetAttractor.hpp"
#include "presentation/UIManager.hpp"
#include "presentation/WeaponShooter.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/Resources.hpp"
#include "state/TheGameManager.hpp"
#include "world/Destroyer.hpp"

namespace {

using gulpo::GameObjects;
using gulpo::Reference;
using gulpo::Resources;
using gulpo::TheGameManager;
using gulpo::test::InfoMessage;
using gulpo::test::TempDir;
using gulpo::test::TestGame;

class EncounterTest : public gulpo::test::StartedGame {
  protected:
    EncounterTest() : gulpo::test::StartedGame(Start::QuietRun) {
        ev = Reference::Instance->Event.Get();
        player = Reference::Instance->PlayerMotor.Get();
    }
    // Each mode swaps the sprite, so its name tells which look he has at the moment of the call.
    const std::string& Look() {
        return player->gameObject().GetComponent<platform::SpriteRenderer>()->spriteName();
    }
    // Copies a template into the scene and returns a Ref instead of a raw pointer, so a test can
    // still ask Alive() after the game has destroyed the object. Without a sprite name the
    // template's own sprite stays.
    platform::Ref<platform::GameObject> Spawn(const platform::Ref<platform::GameObject>& tmpl,
                                              platform::Vec3 at, const char* sprite = nullptr) {
        platform::GameObject& o = game.scene->Instantiate(*tmpl, at);
        if (sprite) o.GetComponent<platform::SpriteRenderer>()->sprite = game.sprites.Get(sprite);
        return o.ref();
    }
    gulpo::Event* ev = nullptr;
    gulpo::PlayerMotor* player = nullptr;
};

TEST_F(EncounterTest, CarModeDrivesForTenSecondsThenHandsOverToSaveMode) {
    auto& r = *Resources::Instance;
    player->SetSpeed(12);
    // Far beyond what he can reach in one frame, so if the coin is gone it was cleared and not
    // collected.
    auto money = Spawn(r.MoneyPrefab, {1000, 0, 1});
    ev->Golf2OnTriggerEnter();
    EXPECT_EQ(player->GetMode(), "car");
    EXPECT_TRUE(player->Golf2Mode);
    EXPECT_EQ(Look(), "Golf2Sprite");
    EXPECT_NEAR(player->transform().localScale().x, 6, 1e-4);
    EXPECT_EQ(player->transform().position().y, 0);
    game.Frames(1);
    EXPECT_FALSE(money.Alive()) << "special objects are cleared";

    // A guarded encounter during the mode is consumed without effect.
    ev->AudiOnTriggerEnter();
    EXPECT_FALSE(player->AudiMode);

    // With the frame already run this makes 599, just short of ten seconds. The two frames below
    // bring it to 601, just past the end, so the length is pinned from both sides.
    game.Frames(598);
    EXPECT_EQ(player->GetMode(), "car");
    game.Frames(2);
    EXPECT_EQ(player->GetMode(), "normal");
    EXPECT_FALSE(player->Golf2Mode);
    EXPECT_EQ(Look(), "GulpoSprite");
    EXPECT_NEAR(player->transform().localScale().x, 1, 1e-4);
    // The speed set before the encounter comes back, whatever the car drove at.
    EXPECT_NEAR(player->GetSpeed(), 12, 0.01f);
    EXPECT_TRUE(player->SaveMode) << "two seconds of protection follow";
}

// A mode still waiting for its end when the run ends belongs to that run: it neither revives
// him on the after-run screen nor reaches into the menu or the next run.
TEST_F(EncounterTest, ModesPendingWhenTheRunEndsChangeNothingAfterwards) {
    gulpo::UIManager& ui = *Reference::Instance->UIManager;
    struct Case {
        const char* what;
        std::function<void()> begin;
    } cases[] = {
        {"golf2", [&] { ev->Golf2OnTriggerEnter(); }},
        {"lada", [&] { ev->LadaOnTriggerEnter(); }},
        {"protein", [&] { ev->ProteinOnTriggerEnter(); }},
        {"slow-down", [&] { ev->GulpoSlowDownOnTriggerEnter(); }},
        {"power mode",
         [&] {
             gm->SetHP(float(gm->MaxHP));
             gm->SetPower(float(gm->MaxPower));
             game.Frames(1);
             ASSERT_TRUE(player->UltimateMode);
         }},
        {"currency", [&] { ev->GulpoCurrencyOnTriggerEnter(); }},
    };
    // Each effect is tried with both ways out of the after-run screen, since a late end could
    // disturb either the next run or the menu.
    for (bool home : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (home ? ", then home" : ", then a new run"));
            ui.StartPlaying();
            game.Frames(1);
            // Well above the limit of 10 checked later, so a saved speed that leaks out of this
            // run is noticed.
            player->SetSpeed(30);
            c.begin();
            // One second in, so the effect has begun but its end is still to come when he dies.
            game.Frames(60);
            // With no extra life left, zero HP ends the run.
            gm->GulpoExtraLives = 0;
            // Food eaten in the same frame may lift HP again before the check: try again.
            for (int i = 0; i < 10 && player->GetMode() != "dead_falling"; ++i) {
                gm->SetHP(0);
                game.Frames(1);
            }
            ASSERT_EQ(player->GetMode(), "dead_falling");
            EXPECT_EQ(player->gameObject().GetComponent<gulpo::WeaponShooter>(), nullptr) << "the gun stops";
            // Two more seconds on the after-run screen. The check that follows fails if anything
            // puts him back into flight.
            game.Frames(120);
            EXPECT_EQ(player->GetMode(), "dead_falling") << "no end revives him on the after-run screen";
            if (home) {
                ui.HomeBtn();
            } else {
                ui.StartPlaying();
                ui.EnableUI("menu");  // no burning at the borders while the test waits
            }
            // The same full check is made twice, right after leaving the old run and again when
            // all its ends would have come due. What differs between the two ways out is the mode:
            // "freeze" in the menu, "normal" in a new run, which is why true normal mode is not
            // asked for at home.
            auto expectPlain = [&](const char* when) {
                SCOPED_TRACE(when);
                EXPECT_EQ(player->GetMode(), home ? "freeze" : "normal");
                EXPECT_EQ(Look(), "GulpoSprite");
                EXPECT_NEAR(player->transform().localScale().x, 1, 1e-4);
                EXPECT_LT(player->GetSpeed(), 10);
                EXPECT_TRUE(player->IsInTrueNormalMode() || home);
                EXPECT_FALSE(player->ProteinMode || player->UltimateMode || player->Golf2Mode ||
                             player->AudiMode || player->PufoMode || player->SaveMode);
                EXPECT_EQ(player->Particles, "normal");
                EXPECT_FALSE(GameObjects::Instance->PlayerSparkParticles->activeSelf());
                EXPECT_EQ(player->gameObject().GetComponent<gulpo::WeaponShooter>(), nullptr);
            };
            expectPlain("at once");
            // Taken before the wait, so at home the number of coins may fall but must not rise.
            int coins = int(game.scene->FindAllWithTag("Money").size());
            // Twelve seconds cover a ten-second mode and the two seconds of protection after it,
            // even if counted from now.
            for (int i = 0; i < 60 * 12; ++i) {
                game.Frames(1);
                // Nothing to eat meanwhile: only the old run's ends could change him.
                Reference::Instance->Destroyer->DestroyFood();
                Reference::Instance->Destroyer->DestroySpecialObjects();
            }
            expectPlain("after every end is due");
            if (home) {
                EXPECT_LE(int(game.scene->FindAllWithTag("Money").size()), coins) << "no money rain";
            }
        }
    }
}

// After a resume every car mode drives on as one, so no second mode can start on top of it.
TEST_F(EncounterTest, APauseKeepsEveryCarModeACarMode) {
    gulpo::UIManager& ui = *Reference::Instance->UIManager;
    ui.StartPlaying();
    game.Frames(1);
    gulpo::Event& e = *ev;
    struct Case {
        const char* what;
        std::function<void()> begin;
    } cases[] = {
        {"lada", [&] { e.LadaOnTriggerEnter(); }},       {"korida", [&] { e.KoridaOnTriggerEnter(); }},
        {"lisanor", [&] { e.LisanorOnTriggerEnter(); }}, {"kamion", [&] { e.KamionOnTriggerEnter(); }},
        {"bmw", [&] { e.GulpoBMWOnTriggerEnter(); }},    {"golf2", [&] { e.Golf2OnTriggerEnter(); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.begin();
        ASSERT_EQ(player->GetMode(), "car");
        // Kept to show that neither the resume nor the Audi attempt below changes his size.
        float scale = player->transform().localScale().x;
        ui.PauseBtn();
        // The first press pauses and the second resumes.
        ui.PauseBtn();
        EXPECT_EQ(player->GetMode(), "car");
        // Used as a probe: the Audi is refused during a car mode, so it would start here if the
        // resume had left him in "normal".
        ev->AudiOnTriggerEnter();
        EXPECT_FALSE(player->AudiMode) << "no Audi on top";
        EXPECT_FLOAT_EQ(player->transform().localScale().x, scale);
        // Ten seconds of driving, two of protection and ten frames to spare. Each case must end in
        // normal flight, or the next encounter would be refused.
        game.Frames(60 * 12 + 10);  // the mode and its save mode are over
        ASSERT_EQ(player->GetMode(), "normal");
        EXPECT_NEAR(player->transform().localScale().x, 1, 1e-4);
    }
    // Out of a car mode a resume is ordinary flight.
    ui.PauseBtn();
    ui.PauseBtn();
    EXPECT_EQ(player->GetMode(), "normal");
}

// The power mode may begin during protein; when both are over he has his ordinary size and speed.
TEST_F(EncounterTest, OverlappingProteinAndPowerModesEndAtTheOrdinarySizeAndSpeed) {
    player->SetSpeed(10);
    ev->ProteinOnTriggerEnter();
    // Puts a second between the two starts, so their ends are also a second apart and can be
    // checked separately.
    game.Frames(60);
    gm->SetHP(float(gm->MaxHP));
    gm->SetPower(float(gm->MaxPower));
    game.Frames(1);
    ASSERT_TRUE(player->UltimateMode);
    ASSERT_TRUE(player->ProteinMode);
    player->SetMode("freeze");  // keep the speeds where the test can read them
    // Protein is now 601 frames old and over, while the power mode has run for only about 540.
    game.Frames(9 * 60);
    EXPECT_FALSE(player->ProteinMode);
    EXPECT_TRUE(player->UltimateMode);
    EXPECT_NEAR(player->transform().localScale().x, 3, 1e-4) << "the power mode's own size";
    // Each mode doubles the speed: 10 becomes 20 and then 40. With protein over, one doubling is
    // left, and the end of the power mode brings back 10.
    EXPECT_NEAR(player->GetSpeed(), 20, 1e-3);
    game.Frames(2 * 60);
    EXPECT_FALSE(player->UltimateMode);
    EXPECT_NEAR(player->transform().localScale().x, 1, 1e-4);
    EXPECT_NEAR(player->GetSpeed(), 10, 1e-3);
    EXPECT_EQ(Look(), "GulpoSprite");
}

TEST_F(EncounterTest, ProteinGrowsWithTheZoomAndEndsAtUnitSize) {
    // Read before the encounter, because the size protein gives him depends on the zoom at that
    // moment.
    float zoom = Reference::Instance->CameraZoomOut->GetSize();
    player->SetSpeed(10);
    ev->ProteinOnTriggerEnter();
    EXPECT_TRUE(player->ProteinMode);
    EXPECT_EQ(player->GetMode(), "normal");
    EXPECT_EQ(player->GetSpeed(), 20);
    EXPECT_NEAR(player->transform().localScale().x, 1.5f * zoom, 1e-4);
    EXPECT_TRUE(player->SaveMode);
    player->SetMode("freeze");  // keep the speed where the test can read it
    // One frame more than ten seconds.
    game.Frames(601);
    EXPECT_FALSE(player->ProteinMode);
    EXPECT_EQ(player->transform().localScale().x, 1);
    EXPECT_EQ(player->GetSpeed(), 10);
}

TEST_F(EncounterTest, PoliceAndTarmunTakeWhatTheRulesSay) {
    auto* kazna = GameObjects::Instance->KaznaText->GetComponent<platform::UIText>();
    gm->SetMoney(0);
    ev->PoliceOnTriggerEnter();
    EXPECT_EQ(gm->Money(), 0);
    // With nothing to take the balance stays at 0, yet the text still shows a fine.
    EXPECT_EQ(kazna->text, "-1KM");
    // The fine is random, so it is drawn thirty times. From 501 the bounds allow a loss of 10 to
    // 500.
    for (int i = 0; i < 30; ++i) {
        gm->SetMoney(501);
        ev->PoliceOnTriggerEnter();
        EXPECT_GE(gm->Money(), 1);
        EXPECT_LE(gm->Money(), 491);
    }
    auto* tarmun = GameObjects::Instance->AnimationUITarmunTextAnimation->transform()
                       .GetChild(0)
                       ->GetComponent<platform::UIText>();
    struct Case {
        int money, lo, hi;
    } cases[] = {{100, 33, 33}, {2, 0, 0}, {101, 20, 100}};
    for (const Case& c : cases) {
        gm->SetMoney(c.money);
        ev->TarmunOnTriggerEnter();
        int loss = c.money - gm->Money();
        EXPECT_GE(loss, c.lo);
        EXPECT_LE(loss, c.hi);
        // The text must show what was really taken, so the case with 2 reads "-0KM".
        EXPECT_EQ(tarmun->text, "-" + std::to_string(loss) + "KM");
    }
}

TEST_F(EncounterTest, CurrencyClearsTheWorldAndRainsItsCoinsOneEveryTenthOfASecond) {
    auto& r = *Resources::Instance;
    Spawn(r.GoodFoodPrefab, {500, 1, 1});
    Spawn(r.TarmunPrefab, {520, 1, 1});
    player->ProteinMode = true;  // any mode
    player->SetMode("freeze");   // held still, he catches none of the coins we count
    ev->GulpoCurrencyOnTriggerEnter();
    // The number of coins is random for each rain, so it is read back from the event and checked
    // against its range.
    int n = int(ev->MaxMoneyRainSpawnCount());
    EXPECT_GE(n, 20);
    EXPECT_LE(n, 69);
    game.Frames(1);
    EXPECT_TRUE(game.scene->FindAllWithTag("GoodFood").empty());
    EXPECT_TRUE(game.scene->FindAllWithTag("Tarmun").empty());
    // One coin every six frames takes at most 6 * 69 = 414 frames. Waiting 430 covers the longest
    // rain and would also show coins that come after it.
    game.Frames(6 * 70 + 10);
    EXPECT_EQ(int(game.scene->FindAllWithTag("Money").size()), n) << "exactly one rain of N coins";
    // The counter is back at zero, so the next rain starts its count afresh.
    EXPECT_EQ(ev->MoneyRainSpawnCount(), 0);
}

// What a slow-down or a mode saves and gives back, when modes overlap it and when a run ends
// early: once every one has ended he has the speed he would have had without the slow-down, and
// nothing of it (nor of a fast run) reaches the menu or the next run. Speeds are read with the
// growth in flight held still ("freeze"), so the speed without any slow-down is 20 throughout.
void FullBar(TestGame& g) {
    TheGameManager& gm = *TheGameManager::Instance;
    // Both are needed: power at its maximum starts the mode only with full HP and in normal
    // flight. The frame below lets the game notice it.
    gm.SetHP(float(gm.MaxHP));
    gm.SetPower(float(gm.MaxPower));
    g.Frames(1);
    ASSERT_TRUE(Reference::Instance->PlayerMotor->UltimateMode);
}

struct ModeSaveCase {
    // Serves as the case's name in traces and in the printed parameter.
    const char* what;
    // Begins a second after the slow-down, in true normal flight.
    void (*overlap)(TestGame&, gulpo::Event&);
    // Expected just after it began, after the slow-down's end, after every end (-1: unread).
    float begun, slowDownOver, allOver;
};
// The slow-down first cuts 20 to 5, taking 15. Protein doubles this to 10 and the 15 owed to 30,
// so the slow-down's end gives 40 and protein's end 20. With both modes it goes 5, 10, 20, then
// 80, then 20. A second slow-down cuts 5 to 1.25, taking 3.75; the first end gives 16.25 and the
// second 20. The car mode is read only when all is over.
const ModeSaveCase kModeSaveCases[] = {
    {"protein", [](TestGame&, gulpo::Event& e) { e.ProteinOnTriggerEnter(); }, 10, 40, 20},
    {"a car mode", [](TestGame&, gulpo::Event& e) { e.Golf2OnTriggerEnter(); }, -1, -1, 20},
    {"the power mode", [](TestGame& g, gulpo::Event&) { FullBar(g); }, 10, 40, 20},
    {"protein, then the power mode",
     [](TestGame& g, gulpo::Event& e) {
         e.ProteinOnTriggerEnter();
         FullBar(g);
     },
     20, 80, 20},
    {"a second slow-down", [](TestGame&, gulpo::Event& e) { e.GulpoSlowDownOnTriggerEnter(); }, 1.25f, 16.25f,
     20},
};
// GoogleTest finds this by its name and prints the case's text instead of the raw bytes of the
// struct.
void PrintTo(const ModeSaveCase& c, std::ostream* os) { *os << c.what; }
// Empty on purpose: each test builds its own game, so no case inherits anything from the one
// before.
class ModeSaves : public ::testing::TestWithParam<ModeSaveCase> {};

TEST_P(ModeSaves, WhatEachEndGivesBack) {
    using gulpo::PlayerMotor;
    const ModeSaveCase& c = GetParam();
    SCOPED_TRACE(c.what);
    TempDir dir;
    TestGame game(dir.str(), gulpo::test::TestSeed(), true);
    game.StartQuietRun();
    gulpo::Event& ev = *Reference::Instance->Event;
    PlayerMotor& player = *Reference::Instance->PlayerMotor;
    // Runs one frame at a time, because the end of a mode puts him back into "normal", where his
    // speed grows. Freezing him again after each frame limits that growth to a single frame.
    auto wait = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            game.Frames(1);
            if (player.GetMode() == "normal") player.SetMode("freeze");
            // Nothing to eat meanwhile: only the ends change him.
            Reference::Instance->Destroyer->DestroyFood();
            Reference::Instance->Destroyer->DestroySpecialObjects();
        }
    };
    auto expectSpeed = [&](float speed, const char* when) {
        // A negative value means that this moment is not checked for the case.
        if (speed >= 0) {
            EXPECT_NEAR(player.GetSpeed(), speed, 0.05f) << when;  // a frame of growth at most
        }
    };
    player.SetSpeed(20);
    ev.GulpoSlowDownOnTriggerEnter();
    // A quarter of 20. The whole table is built on this number.
    ASSERT_EQ(player.GetSpeed(), 5);
    wait(60);
    // The wait left him frozen, but the overlap has to begin in normal flight, as the power mode
    // would not start otherwise.
    player.SetMode("normal");
    c.overlap(game, ev);
    // Only normal flight is frozen. A car mode must keep its own mode, or the test would break
    // what it is checking.
    if (player.GetMode() == "normal") player.SetMode("freeze");
    expectSpeed(c.begun, "begun");
    // With the first 60 this makes 620 frames since the slow-down began: past its end at 600, but
    // before the overlap's at 660.
    wait(560);  // the slow-down's end is due after 600 frames, the overlap's 60 later
    expectSpeed(c.slowDownOver, "the slow-down is over");
    // Now at 700 frames, past the overlap's end as well.
    wait(80);
    expectSpeed(c.allOver, "all is over");
    EXPECT_FALSE(player.ProteinMode || player.UltimateMode || player.Golf2Mode) << "every mode has ended";
    // The slow-down also lowers the pitch of the music, so that has to be given back too.
    EXPECT_EQ(Reference::Instance->AudioManager->State("normal").pitch, 1);
}
INSTANTIATE_TEST_SUITE_P(EachOverlap, ModeSaves, ::testing::ValuesIn(kModeSaveCases));

// Home from the pause panel: the menu music at its pitch, the next run from ordinary lift and
// sink, boosted again as the first run of the launch was.
struct EarlyHomeCase {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing. The game does not
    // exist yet when the table is built, so it is passed in.
    void (*during)(TestGame&, gulpo::Event&, gulpo::PlayerMotor&);
};
const EarlyHomeCase kEarlyHomeCases[] = {
    {"during a slow-down",
     [](TestGame& g, gulpo::Event& e, gulpo::PlayerMotor& p) {
         p.SetSpeed(20);
         e.GulpoSlowDownOnTriggerEnter();
         g.Frames(5);
         // Makes sure the pitch really is lowered; otherwise finding it at 1 after going home
         // would prove nothing.
         ASSERT_LT(Reference::Instance->AudioManager->State("normal").pitch, 1);
     }},
    {"in a fast run",
     [](TestGame& g, gulpo::Event&, gulpo::PlayerMotor& p) {
         // Taken before the speed passes 25, to show that the boost has really happened before he
         // goes home.
         float up = p.ForceUp();
         p.SetSpeed(25.5f);
         g.Frames(2);
         ASSERT_GT(p.ForceUp(), up) << "boosted at 25";
     }},
};
void PrintTo(const EarlyHomeCase& c, std::ostream* os) { *os << c.what; }
class ModeSavesHome : public ::testing::TestWithParam<EarlyHomeCase> {};

TEST_P(ModeSavesHome, HomeEarlyGivesBackTheMenuAndTheFirstBoost) {
    using gulpo::PlayerMotor;
    const EarlyHomeCase& c = GetParam();
    SCOPED_TRACE(c.what);
    TempDir dir;
    TestGame game(dir.str(), gulpo::test::TestSeed(), true);
    game.Frames(1);
    gulpo::UIManager& ui = *Reference::Instance->UIManager;
    PlayerMotor& player = *Reference::Instance->PlayerMotor;
    gulpo::AudioManager& am = *Reference::Instance->AudioManager;
    // Lift and sink before any run of this launch, the values the next run must start from.
    const float up0 = player.ForceUp(), down0 = player.ForceDown();
    ui.StartPlaying();
    game.Frames(1);
    // One frame into the first run its first boost has been applied. These are the values the
    // second run must reach after its own first frame.
    const float up1 = player.ForceUp(), down1 = player.ForceDown();
    c.during(game, *Reference::Instance->Event, player);
    ui.PauseBtn();
    ui.HomeBtn();
    game.Frames(1);
    EXPECT_EQ(am.State("normal").clip, "MenuSong");
    EXPECT_EQ(am.State("normal").pitch, 1);
    EXPECT_EQ(am.State("special").pitch, 1);
    // Eleven seconds go past the point where the slow-down's end was due, so a late end would show
    // up in the pitch.
    game.Frames(11 * 60);
    EXPECT_EQ(am.State("normal").pitch, 1) << "the slow-down's end changes nothing later";
    ui.StartPlaying();
    // Compared exactly: the next run must start from the original value, not from one scaled up
    // and down again.
    EXPECT_EQ(player.ForceUp(), up0);
    EXPECT_EQ(player.ForceDown(), down0);
    game.Frames(1);
    EXPECT_EQ(player.ForceUp(), up1) << "the first boost again";
    EXPECT_EQ(player.ForceDown(), down1);
}
INSTANTIATE_TEST_SUITE_P(EachEarlyEnd, ModeSavesHome, ::testing::ValuesIn(kEarlyHomeCases));

TEST_F(EncounterTest, HodzaHealsAndTurnsBadFoodGood) {
    auto& r = *Resources::Instance;
    // Both are placed from 500 on, far ahead of him, so he cannot eat them and they can be told
    // apart from the food of the run itself.
    Spawn(r.BadFoodPrefab, {500, 1, 1}, "svinja");
    Spawn(r.BadFoodPrefab, {510, 2, 1}, "rakija1");
    // Set by hand to show that this encounter still works during a mode, unlike those that are
    // refused.
    player->AudiMode = true;
    gm->SetHP(3);
    ev->GulpoHodzaOnTriggerEnter();
    game.Frames(1);
    EXPECT_EQ(gm->HP(), float(gm->MaxHP));
    EXPECT_TRUE(game.scene->FindAllWithTag("BadFood").empty());
    int near = 0;
    // A comparison adds 1 when true, so this counts only the food at 500 or beyond and leaves out
    // what the run has spawned nearer.
    for (auto* o : game.scene->FindAllWithTag("GoodFood")) near += o->transform().position().x >= 500;
    EXPECT_EQ(near, 2) << "each bad food became a good one where it was";
    EXPECT_EQ(InfoMessage(),
              "Hodza vas je izlecijo od alkohola!");
}

TEST_F(EncounterTest, MagnetPullsGoodFoodOnly) {
    auto& r = *Resources::Instance;
    // Good and bad food stand equally far away, one above and one below, so only their kind can
    // explain a difference.
    auto good = Spawn(r.GoodFoodPrefab, {900, 3, 1});
    auto bad = Spawn(r.BadFoodPrefab, {900, -3, 1});
    game.Frames(1);
    ev->MagnetOnTriggerEnter();
    // The attractor is switched on at once, but the pull shows only after the next frame.
    EXPECT_TRUE(good->GetComponent<gulpo::MagnetAttractor>()->canAttract);
    float before = good->transform().position().x;
    game.Frames(1);
    EXPECT_LT(good->transform().position().x, before);
    // Compared exactly, as the bad food must not move at all.
    EXPECT_EQ(bad->transform().position().x, 900);
}

TEST_F(EncounterTest, AFullPowerBarStartsThePowerModeWithItsGunForTenSeconds) {
    gm->SetHP(float(gm->MaxHP));
    gm->SetPower(float(gm->MaxPower));
    game.Frames(1);
    EXPECT_TRUE(player->UltimateMode);
    // Starting the mode uses up the bar.
    EXPECT_EQ(gm->Power(), 0);
    EXPECT_EQ(Look(), "GulpoUltimateSprite");
    EXPECT_NE(player->gameObject().GetComponent<gulpo::WeaponShooter>(), nullptr);
    game.Frames(60);
    EXPECT_FALSE(game.scene->FindAllWithTag("Weapon").empty()) << "it fires";
    // 605 frames since the start, just past the ten seconds.
    game.Frames(545);
    EXPECT_FALSE(player->UltimateMode);
    // The gun is a component added for the mode and must be removed with it, not merely stop
    // firing.
    EXPECT_EQ(player->gameObject().GetComponent<gulpo::WeaponShooter>(), nullptr);
    EXPECT_EQ(Look(), "GulpoSprite");
}

}  // namespace
