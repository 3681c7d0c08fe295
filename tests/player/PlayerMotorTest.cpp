/*
 * Flies the player's motor in a started game and checks forces, speed, borders, sprites, size and
 * scoring. The motor begins frozen, so the flight tests call StartFlight, set a speed, touch or
 * position, step frames and then read the motor and its body. Frames count as sixtieths of a
 * second. The sprite, size and border-word tests need no frames, since those calls take effect at
 * once.
 */
#include <gtest/gtest.h>

#include "TestGame.hpp"
#include "platform/input/Input.hpp"
#include "platform/physics/Rigidbody2D.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "player/PlayerMotor.hpp"
#include "state/Reference.hpp"
#include "state/Resources.hpp"
#include "state/TheGameManager.hpp"

namespace {

using gulpo::PlayerMotor;
using gulpo::Reference;
using gulpo::Resources;
using gulpo::test::TempDir;
using gulpo::test::TestGame;

class PlayerMotorTest : public gulpo::test::StartedGame {
  protected:
    PlayerMotorTest() {
        motor = Reference::Instance->PlayerMotor.Get();
        body = motor->gameObject().GetComponent<platform::Rigidbody2D>();
    }
    // Must work from whatever state an earlier flight left, as one test calls it again after each
    // death and another after a finished run.
    void StartFlight() {
        motor->BackToStart();
        motor->SetMode("normal");
        motor->SetStartSpeed();
    }
    // Walks the target speed through each boost level, one frame at each.
    void PassSpeedLevels() {
        // Boosts are picked up in the frame update, so a speed set and replaced without a frame
        // between would pass its level unseen.
        for (float v : {5.f, 10.f, 15.f, 20.f, 25.f, 30.f, 35.f}) {
            motor->SetSpeed(v);
            game.Frames(1);
        }
    }
    const std::string& SpriteShown() {
        return motor->gameObject().GetComponent<platform::SpriteRenderer>()->spriteName();
    }

    PlayerMotor* motor = nullptr;
    platform::Rigidbody2D* body = nullptr;
};

TEST_F(PlayerMotorTest, StartsFrozenAtTheStartPositionWithTheStandardLook) {
    EXPECT_EQ(motor->GetMode(), "freeze");
    EXPECT_EQ(motor->transform().position(), (platform::Vec3{-8, 0, 10}));
    EXPECT_EQ(SpriteShown(), "GulpoSprite");
    game.Frames(30);
    EXPECT_EQ(motor->transform().position().x, -8) << "frozen means no motion";
}

TEST_F(PlayerMotorTest, ForceBoostsComeOncePerLevelAndAgainEachRun) {
    StartFlight();
    PassSpeedLevels();
    EXPECT_EQ(motor->ForceUp(), 7850);
    EXPECT_EQ(motor->ForceDown(), 5200);
    // Two seconds at top speed: a boost repeated on each frame would show up here as a growing
    // force.
    game.Frames(120);
    EXPECT_EQ(motor->ForceUp(), 7850) << "no further boost at top speed";

    motor->Reset();  // the run is over
    EXPECT_EQ(motor->ForceUp(), 2700);
    motor->BackToPlain();  // the next run of the same launch begins
    StartFlight();
    EXPECT_EQ(motor->ForceUp(), 2700);
    // The second climb needs the record of levels already passed to be cleared along with the
    // forces; if just the forces were reset, ForceUp would stay at 2700.
    PassSpeedLevels();
    EXPECT_EQ(motor->ForceUp(), 7850) << "every run earns its boosts";
    EXPECT_EQ(motor->ForceDown(), 5200);
}

TEST_F(PlayerMotorTest, SpeedAboveTheCapIsCutBackOnlyInOrdinaryFlight) {
    game.ExpectErrors();  // asks for error lines on purpose
    StartFlight();
    motor->SetSpeed(70);
    // One frame is enough for the cut from 70 to the cap of 35. Car mode gets five frames below
    // and still keeps its 70.
    game.Frames(1);
    EXPECT_EQ(motor->GetSpeed(), 35);
    motor->SetMode("car");
    motor->SetSpeed(70);
    game.Frames(5);
    EXPECT_EQ(motor->GetSpeed(), 70);
    // A negative speed is logged but stored all the same, as the last check shows.
    motor->SetSpeed(-1);
    EXPECT_TRUE(platform::Log::Contains("Sjebo si nesto konju!"));
    EXPECT_EQ(motor->GetSpeed(), -1);
}

TEST_F(PlayerMotorTest, HeldTouchRisesTiltsAndStopsAtTheTopBorder) {
    StartFlight();
    // The touch counts as held through the following frames until the count is set back to 0.
    platform::Input::Of(*game.scene).SetTouchCount(1);
    game.Frames(30);
    EXPECT_GT(motor->transform().rotation(), 5) << "nose up while touching";
    EXPECT_GT(motor->transform().position().y, 0.5f);
    game.Frames(150);
    // The angle is taken after 180 frames of climbing, when he is at the top; the next 30 frames
    // must leave it almost unchanged although the touch goes on.
    float rot = motor->transform().rotation();
    game.Frames(30);
    EXPECT_GE(motor->transform().position().y, motor->MaxY - 0.3f);
    EXPECT_LE(body->velocity().y, 0.5f) << "no lift beyond the top";
    EXPECT_NEAR(motor->transform().rotation(), rot, 1.0f) << "no turning at the border";
    platform::Input::Of(*game.scene).SetTouchCount(0);
    game.Frames(30);
    // Thirty frames are half a second, and 15 degrees a second for that long gives 7.5.
    EXPECT_NEAR(motor->transform().rotation(), rot - 7.5f, 0.3f) << "nose down at 15 degrees a second";
    game.Frames(20);
    EXPECT_LT(motor->transform().position().y, motor->MaxY - 3);
}

TEST_F(PlayerMotorTest, BelowTheBottomBorderSnapsBackWithALiftWhileTouching) {
    StartFlight();
    platform::Input::Of(*game.scene).SetTouchCount(1);
    // The z of 10 is deliberate: the snap must bring z to 1 as well as y to MinY.
    motor->SetPosition({0, -8, 10});
    game.Frames(1);
    EXPECT_FLOAT_EQ(motor->transform().position().y, motor->MinY);
    EXPECT_EQ(motor->transform().position().z, 1);
    EXPECT_FLOAT_EQ(body->velocity().y, 1);
}

TEST_F(PlayerMotorTest, DeadFallingDropsToTheBottomFromAnywhereAndStops) {
    // Above the top border is where he dies most (burning there).
    for (float above : {-100.0f, 0.0f, 0.5f}) {
        SCOPED_TRACE(above);
        StartFlight();
        game.Frames(10);
        // Here -100 is a marker for a start at y = 0. The other two values are offsets from the
        // top border: exactly on it, and half a unit above.
        float y = above < -50 ? 0 : motor->MaxY + above;
        motor->SetPosition({motor->transform().position().x, y, 1});
        motor->SetMode("dead_falling");
        // Two seconds must cover both the fall and the stop, since the velocity has to be zero on
        // both axes by the end.
        game.Frames(120);
        EXPECT_NEAR(motor->transform().position().y, motor->MinY, 0.2f);
        EXPECT_EQ(body->velocity().y, 0);
        EXPECT_EQ(body->velocity().x, 0);
    }
}

TEST_F(PlayerMotorTest, BorderWords) {
    game.ExpectErrors();  // asks for error lines on purpose
    // Far above the top border, so "bottom" is false while the combined words are true on the
    // strength of the top alone.
    motor->SetPosition({0, 100, 0});
    struct Case {
        const char* word;
        bool result;
        bool error;
    } cases[] = {{"top", true, false},  {"Top", true, false}, {"bottom", false, false},
                 {"BOTH", true, false}, {"all", true, false}, {"side", false, true}};
    for (const Case& c : cases) {
        // Cleared for each word, or the error of one row would count for the next.
        platform::Log::Clear();
        EXPECT_EQ(motor->IsToucingBorder(c.word), c.result) << c.word;
        EXPECT_EQ(platform::Log::Contains("Vurko! You fuckign it up son !"), c.error) << c.word;
    }
    // Cleared again because the "side" row logged this same text, which would satisfy the last
    // check on its own.
    platform::Log::Clear();
    EXPECT_TRUE(motor->IsToucingBorder("all", 5, -5));
    EXPECT_FALSE(motor->IsToucingBorder("both", 5, -5)) << "the three-word form does not know both";
    EXPECT_TRUE(platform::Log::Contains("Vurko! You fuckign it up son !"));
}

TEST_F(PlayerMotorTest, SpritesAndSkins) {
    game.ExpectErrors();  // asks for error lines on purpose
    motor->SetSprite("Protein");
    EXPECT_EQ(SpriteShown(), Resources::Instance->GulpoNaMasiSprite->name);
    motor->SetSkin(3);
    // The sprite list is offset from the skin numbers: skin 3 is entry 4.
    EXPECT_EQ(SpriteShown(), Resources::Instance->GulpoSkinSprites[4]->name);
    motor->SetSprite("audi");
    // "normal" returns to the chosen skin, not to the standard look.
    motor->SetSprite("normal");
    EXPECT_EQ(SpriteShown(), Resources::Instance->GulpoSkinSprites[4]->name);
    motor->DezoriMode = true;
    // The flag outranks the chosen skin, and the sprite is asked for again so that it is picked
    // with the flag set.
    motor->SetSprite("normal");
    EXPECT_EQ(SpriteShown(), "GulpoDezoriSprite");
    motor->DezoriMode = false;

    // One number too high and one too low. Each is logged and leaves skin 3 showing, though the
    // Dezori sprite was the last one checked.
    for (int bad : {13, -3}) {
        platform::Log::Clear();
        motor->SetSkin(bad);
        EXPECT_TRUE(platform::Log::Contains("VURKO! YOU FUCKED IT UP SON!"));
        EXPECT_EQ(SpriteShown(), Resources::Instance->GulpoSkinSprites[4]->name) << "the previous skin stays";
    }
    // The lowest number accepted here, one above the rejected -3; it brings back the standard
    // look.
    motor->SetSkin(-2);
    EXPECT_EQ(SpriteShown(), "GulpoSprite");
    motor->SetSprite("korida");
    EXPECT_TRUE(SpriteShown().starts_with("Korida"));
    platform::Log::Clear();
    motor->SetSprite("tractor");
    EXPECT_TRUE(platform::Log::Contains("Vurko! Sjeboo sii nesto KONJU!!!"));
    EXPECT_TRUE(SpriteShown().starts_with("Korida")) << "an unknown name leaves the sprite";
}

TEST_F(PlayerMotorTest, GrowAndShrinkStopAtTheirLimitsAndResetZ) {
    // Growing adds 0.02, so 1.99 becomes 2.01. The second call changes nothing: the limit is
    // tested before the step, and the size can end slightly past it.
    motor->SetSize({1.99f, 1.99f, 4});
    motor->Grow();
    EXPECT_NEAR(motor->transform().localScale().x, 2.01f, 1e-5);
    EXPECT_EQ(motor->transform().localScale().z, 1);
    motor->Grow();
    EXPECT_NEAR(motor->transform().localScale().x, 2.01f, 1e-5);
    // Shrinking takes the larger step of 0.05, from 1.06 to 1.01, and then refuses in the same
    // way.
    motor->SetSize({1.06f, 1.06f, 3});
    motor->Shrink();
    EXPECT_NEAR(motor->transform().localScale().y, 1.01f, 1e-5);
    EXPECT_EQ(motor->transform().localScale().z, 1);
    motor->Shrink();
    EXPECT_NEAR(motor->transform().localScale().y, 1.01f, 1e-5);
}

TEST_F(PlayerMotorTest, TrueNormalModeAndSaveMode) {
    StartFlight();
    EXPECT_TRUE(motor->IsInTrueNormalMode());
    motor->DezoriMode = true;
    EXPECT_TRUE(motor->IsInTrueNormalMode()) << "the special skin is no mode";
    motor->StartSequence(motor->EnableSaveMode());
    // Save mode is on as soon as the sequence starts, before a frame has run.
    EXPECT_FALSE(motor->IsInTrueNormalMode());
    // Two seconds and one frame, enough for the sequence to end by itself.
    game.Frames(121);
    EXPECT_TRUE(motor->IsInTrueNormalMode());
    // Drunk means strictly below 5 HP: 4.9 counts, 5 does not.
    gulpo::TheGameManager::Instance->SetHP(4.9f);
    EXPECT_TRUE(motor->IsDrunk());
    gulpo::TheGameManager::Instance->SetHP(5);
    EXPECT_FALSE(motor->IsDrunk());
    EXPECT_EQ(motor->GetHpPercantage(), 16);
}

TEST_F(PlayerMotorTest, ScoringFollowsTheRealFlight) {
    StartFlight();
    auto& gm = *gulpo::TheGameManager::Instance;
    gm.IsPlaying = true;
    // Scores start at 0, so a -1 left over shows that the flight never had a frame in that range,
    // and the check fails instead of passing by accident.
    int scoreAtFive = -1, scoreAtSix = -1;
    for (int i = 0; i < 600; ++i) {
        game.Frames(1);
        float x = motor->transform().position().x;
        // Overwritten on each frame, so the value kept is from the last frame at or before x = 5.
        // The next line does the same for the stretch from 6 to 6.5.
        if (x <= 5.0f) scoreAtFive = gm.Score();
        if (x > 6.0f && x <= 6.5f) scoreAtSix = gm.Score();
    }
    EXPECT_EQ(scoreAtFive, 0);
    EXPECT_EQ(scoreAtSix, 2);
    EXPECT_GT(gm.Score(), 10);
}

}  // namespace
