/*
 * Steers a running game frame by frame and checks the effects around the player: particle sets
 * chosen by name, the burn at the top and bottom borders, and the stream of vomited items. A test
 * places the player or calls the particle manager, lets frames run, then reads HP, active flags
 * and the objects left in the scene. The burn needs a run to be on, so the tests that expect it
 * call StartPlaying first. The Instance pointers can be followed only once a game is up.
 */
#include <gtest/gtest.h>

#include "TestGame.hpp"
#include "platform/input/Input.hpp"
#include "platform/physics/Rigidbody2D.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "platform/ui/UIImage.hpp"
#include "platform/ui/UIText.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/ParticleManager.hpp"
#include "presentation/UIManager.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"
#include "world/Destroyer.hpp"

namespace {

using gulpo::GameObjects;
using gulpo::Reference;
using gulpo::test::TempDir;
using gulpo::test::TestGame;

// The base class brings the started game, so the Instance pointers can be followed in this
// constructor. Both members are borrowed and must not outlive that game.
class ParticleManagerTest : public gulpo::test::StartedGame {
  protected:
    ParticleManagerTest() {
        pm = Reference::Instance->ParticleManager.Get();
        player = Reference::Instance->PlayerMotor.Get();
    }
    bool On(const platform::Ref<platform::GameObject>& o) { return o->activeSelf(); }
    // Goes through the whole scene by name, leaving out texts hidden by a parent and those already
    // marked for destruction, which can still be in the list.
    int BurnTexts() {
        int n = 0;
        for (const auto& o : game.scene->objects())
            if (o->name == "PlayerBurningText" && o->ActiveInHierarchy() && !o->IsBeingDestroyed()) ++n;
        return n;
    }
    gulpo::ParticleManager* pm = nullptr;
    gulpo::PlayerMotor* player = nullptr;
};

TEST_F(ParticleManagerTest, PlayerSetsFollowTheirNames) {
    game.ExpectErrors();  // asks for error lines on purpose
    auto& o = *GameObjects::Instance;
    o.PlayerSparkParticles->SetActive(true);
    pm->SetPlayerParticle("Ultimate");
    EXPECT_EQ(player->Particles, "ultimate");
    EXPECT_TRUE(On(o.PlayerUltimateParticles));
    EXPECT_FALSE(On(o.PlayerFlagParticles));
    EXPECT_TRUE(On(o.PlayerSparkParticles)) << "only none hides the sparks";
    pm->SetPlayerParticle("drunk");
    EXPECT_TRUE(On(o.PlayerDrunkStarParticle));
    EXPECT_FALSE(On(o.PlayerUltimateParticles));
    // The flag picks which set "normal" stands for, and the test asks for the set again after each
    // change of it.
    player->DezoriMode = true;
    pm->SetPlayerParticle("normal");
    EXPECT_TRUE(On(o.GulpoDezoriParticles));
    EXPECT_FALSE(On(o.PlayerFlagParticles));
    player->DezoriMode = false;
    pm->SetPlayerParticle("normal");
    EXPECT_FALSE(On(o.GulpoDezoriParticles));
    EXPECT_TRUE(On(o.PlayerFlagParticles));
    pm->SetPlayerParticle("none");
    EXPECT_FALSE(On(o.PlayerSparkParticles));
    platform::Log::Clear();
    pm->SetPlayerParticle("rainbow");
    EXPECT_EQ(player->Particles, "none");
    EXPECT_TRUE(platform::Log::Contains("rainbow"));
    EXPECT_TRUE(platform::Log::Contains("Vurko! Your fucked it up"));
}

TEST_F(ParticleManagerTest, BorderBurnCostsHpAndATextEveryFrameOnlyInTrueNormalFlight) {
    Reference::Instance->UIManager->StartPlaying();
    auto& gm = *gulpo::TheGameManager::Instance;
    game.Frames(1);
    float hp = gm.HP();
    player->SetPosition({0, 20, 1});  // far above the top border
    game.Frames(10);
    EXPECT_NEAR(gm.HP(), hp - 10 * 0.04f, 1e-3);
    EXPECT_TRUE(GameObjects::Instance->PlayerSparkParticles->activeSelf());
    EXPECT_EQ(BurnTexts(), 10);
    EXPECT_EQ(GameObjects::Instance->PlayerSparkParticles->transform().localPosition().y, 0.577f);
    game.Frames(60);
    // Frames run at 60 to the second: of up to 70 texts made so far, the last second's 60 and one
    // on the edge may remain.
    EXPECT_LE(BurnTexts(), 61) << "each text goes after a second";

    // In save mode there is no burn and the sparks hide.
    player->StartSequence(player->EnableSaveMode());
    hp = gm.HP();
    game.Frames(5);
    EXPECT_EQ(gm.HP(), hp);
    EXPECT_FALSE(GameObjects::Instance->PlayerSparkParticles->activeSelf());
}

TEST_F(ParticleManagerTest, BurningAtTheBottomHidesTheMoneyUntilHeRisesAgain) {
    Reference::Instance->UIManager->StartPlaying();
    game.Frames(1);
    auto& money = *GameObjects::Instance->GameUIMoneyItem;
    player->SetPosition({0, -30, 1});
    game.Frames(2);
    EXPECT_FALSE(money.activeSelf());
    player->SetPosition({0, 0, 1});
    game.Frames(1);
    EXPECT_TRUE(money.activeSelf());
}

TEST_F(ParticleManagerTest, NoBurnWhileTheGameScreenIsHidden) {
    auto& gm = *gulpo::TheGameManager::Instance;
    // Only the mode is set, without StartPlaying: he is where ten frames of burning would cost 0.4
    // HP, and just the hidden game screen stands against it.
    player->SetMode("normal");
    player->SetPosition({0, 20, 1});
    float hp = gm.HP();
    game.Frames(10);
    EXPECT_EQ(gm.HP(), hp) << "menu shown: no burning";
}

// A run begins unburnt (the view is at its height from the first frame), and a player held at a
// border burns there every frame, also while the view still widens.
TEST_F(ParticleManagerTest, ARunStartsUnburntAndAtABorderHeBurnsEveryFrame) {
    auto& gm = *gulpo::TheGameManager::Instance;
    auto& ui = *Reference::Instance->UIManager;
    auto& o = *GameObjects::Instance;
    ui.TapToPlayBtn();
    game.Frames(30);
    ui.StartPlaying();
    game.Frames(1);
    EXPECT_EQ(gm.HP(), float(gm.MaxHP));
    EXPECT_EQ(gulpo::test::TextOf(o.GameUIHpPercantage), "100%");
    EXPECT_FALSE(On(o.PlayerSparkParticles));
    EXPECT_EQ(BurnTexts(), 0);

    // With no finger down he sinks to the bottom, with one held he climbs to the top.
    struct Border {
        const char* name;
        int touches;
    } borders[] = {{"bottom", 0}, {"top", 1}};
    for (const Border& b : borders) {
        SCOPED_TRACE(b.name);
        platform::Input::Of(*game.scene).SetTouchCount(b.touches);
        int counted = 0, burnt = 0;
        for (int i = 0; i < 600; ++i) {
            gm.SetHP(float(gm.MaxHP));  // never drunk or dead meanwhile
            float hp = gm.HP();
            bool plain = player->IsInTrueNormalMode();  // the two seconds of protection end between updates
            game.Frames(1);
            // Nothing to eat meanwhile: only the border changes his HP.
            Reference::Instance->Destroyer->DestroyFood();
            Reference::Instance->Destroyer->DestroySpecialObjects();
            // The first four seconds give him time to reach the border. The mode must be normal
            // before and after the frame, since a change within it leaves open whether that frame
            // should burn.
            if (i < 240 || !plain || !player->IsInTrueNormalMode()) continue;
            // The limits passed in lie 0.01 inside MaxY and MinY, so a player resting a hair short
            // of the border still counts as touching.
            ASSERT_TRUE(player->IsToucingBorder(b.name, player->MaxY - 0.01f, player->MinY + 0.01f))
                << "held at the border by frame " << i;
            ++counted;
            if (On(o.PlayerSparkParticles) && gm.HP() < hp) ++burnt;
        }
        // Without this, a loop that skipped every frame would pass, as 0 equals 0. At most 600 -
        // 240 = 360 frames can count.
        ASSERT_GT(counted, 60);
        EXPECT_EQ(burnt, counted) << "every frame at the border burns";
    }
}

TEST_F(ParticleManagerTest, VomitingStreamStopsAfterAThousandAndOneItems) {
    pm->SetPlayerVomitingAlkohol(true);
    auto items = [&] { return int(game.scene->FindAllWithTag("VomitingAlkohol").size()); };
    // Run only until the stream is complete: one item every 0.05 to 0.3 s.
    int frames = 0;
    // The bound is the slowest stream possible: 0.3 s is 18 frames, so 1001 items take 18018, plus
    // a second to spare. A stalled stream ends the loop and fails below instead of hanging.
    while (pm->VomitingAlkoholCount() < 1000 && frames < 1001 * 18 + 60) {
        game.Frames(30);
        frames += 30;
    }
    // The shortest wait, 0.05 s, is three frames, so 1000 waits cannot take fewer than 3000.
    EXPECT_GE(frames, 1000 * 3);
    EXPECT_EQ(items(), 1001);
    game.Frames(60);  // longer than any wait: no link is left to spawn
    EXPECT_EQ(items(), 1001);
    // Once they lie still they sleep, and sleeping changes nothing of where they lie.
    std::vector<platform::Vec3> lying;
    int asleep = 0;
    for (auto* o : game.scene->FindAllWithTag("VomitingAlkohol")) {
        // Kept in the order of the search, because the second pass pairs items by index; that
        // works while none is added or removed in between.
        lying.push_back(o->transform().position());
        asleep += o->GetComponent<platform::Rigidbody2D>()->sleeping();
    }
    EXPECT_GT(asleep, 900) << "all but the last few, still falling";
    game.Frames(120);
    size_t i = 0;
    int moved = 0;
    for (auto* o : game.scene->FindAllWithTag("VomitingAlkohol")) moved += !(o->transform().position() == lying[i++]);
    // Only items awake at the first count may have moved: with 950 asleep, at most 51.
    EXPECT_LE(moved, 1001 - asleep);
    // The last ones settle too; one may be nudged awake by the last to land, so give them a while.
    int awake = 1001;
    for (int waited = 0; awake > 0 && waited <= 600; waited += 30) {
        awake = 0;
        for (auto* o : game.scene->FindAllWithTag("VomitingAlkohol"))
            awake += !o->GetComponent<platform::Rigidbody2D>()->sleeping();
        if (awake > 0) game.Frames(30);
    }
    EXPECT_EQ(awake, 0);
    EXPECT_GE(pm->VomitingAlkoholCount(), 1000);
    pm->SetPlayerVomitingAlkohol(false);
    game.Frames(60);
    EXPECT_EQ(int(game.scene->FindAllWithTag("VomitingAlkohol").size()), 1001)
        << "items stay until cleaned up";
    Reference::Instance->Destroyer->DestroyFood();
    game.Frames(1);
    EXPECT_TRUE(game.scene->FindAllWithTag("VomitingAlkohol").empty());
}

}  // namespace

// The burn flashes are asked for every frame: they must blink, not restart on white each frame.
TEST(BurnFlashes, PlayerAndHpBarFlashWhileHeBurns) {
    TempDir dir;
    TestGame game(dir.str());
    game.Frames(1);
    Reference::Instance->UIManager->StartPlaying();
    game.Frames(60);  // past the bar's start flash
    gulpo::PlayerMotor& player = *Reference::Instance->PlayerMotor;
    auto& look = *player.gameObject().GetComponent<platform::SpriteRenderer>();
    auto& bar = *GameObjects::Instance->HPBar->GetComponent<platform::UIImage>();
    int playerTinted = 0, barTinted = 0;
    for (int i = 0; i < 60; ++i) {
        // Put back at the top before each frame, keeping his own x, so that he cannot leave the
        // border by flying on.
        player.SetPosition({player.transform().position().x, 20, 1});
        game.Frames(1);
        ASSERT_TRUE(player.IsToucingBorder("top"));
        if (look.color != platform::Color::White()) ++playerTinted;
        if (bar.color != platform::Color::White()) ++barTinted;
    }
    // A flash restarted on every frame would stay near white and count almost nothing; a blink
    // must be tinted in more than 20 of the 60 frames.
    EXPECT_GT(playerTinted, 20);
    EXPECT_GT(barTinted, 20);
}
