/*
 * Checks the camera's borders, its following of the player, its zoom and the speedometer in a
 * started game. Following and zooming happen in the frame updates, so those tests first set the
 * player's position or mode, then step frames, then read the result. The border and speedometer
 * tests call their methods directly and need no frame.
 */
#include <gtest/gtest.h>

#include "TestGame.hpp"
#include "platform/physics/Rigidbody2D.hpp"
#include "platform/render/Camera.hpp"
#include "platform/ui/UIText.hpp"
#include "player/CameraMotor.hpp"
#include "player/CameraZoomOut.hpp"
#include "player/PlayerMotor.hpp"
#include "player/Speedometer.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"

namespace {

using gulpo::CameraMotor;
using gulpo::Reference;
using gulpo::test::TempDir;
using gulpo::test::TestGame;

class CameraTest : public gulpo::test::StartedGame {
  protected:
    // The base class is constructed first, so the scene is already there to be searched for its
    // main camera.
    CameraTest() {
        camera = platform::Camera::Main(*game.scene);
        motor = camera->gameObject().GetComponent<CameraMotor>();
    }
    platform::Camera* camera = nullptr;
    CameraMotor* motor = nullptr;
};

TEST_F(CameraTest, BordersFollowPositionAndSize) {
    game.ExpectErrors();  // asks for error lines on purpose
    camera->transform().SetPosition({10, 2, -1});
    camera->orthographicSize = 5;
    // The vertical borders lie half a unit inside the view: 2 + 5 - 0.5 = 6.5 above and 2 - 5 +
    // 0.5 = -2.5 below.
    EXPECT_FLOAT_EQ(motor->CalculateCameraBorder("top"), 6.5f);
    EXPECT_FLOAT_EQ(motor->CalculateCameraBorder("bottom"), -2.5f);
    EXPECT_FLOAT_EQ(motor->CalculateCameraBorder("right"), 10 + 9.78f);
    EXPECT_FLOAT_EQ(motor->CalculateCameraBorder("left"), 10 - 9.78f);
    // Cleared so that the search below finds only what the misspelt word logs.
    platform::Log::Clear();
    EXPECT_EQ(motor->CalculateCameraBorder("Top"), 0) << "the camera's words are case-sensitive";
    EXPECT_TRUE(platform::Log::Contains("VURKO! You fucked up"));
}

TEST_F(CameraTest, FollowsThePlayerHorizontallyAndDropsAwayInTapToPlay) {
    auto& player = *Reference::Instance->PlayerMotor;
    player.SetPosition({10, 3, 0});
    game.Frames(1);
    // The camera runs 7.5 ahead of the player's x of 10 and ignores his height of 3.
    EXPECT_EQ(camera->transform().position(), (platform::Vec3{17.5f, 0, -1}));
    EXPECT_NEAR(motor->ExtraHorizontalOffset(), 3.912f, 1e-4);
    player.SetMode("zig_zag");
    game.Frames(1);
    EXPECT_EQ(camera->transform().position().y, -100);
    player.SetMode("freeze");
    game.Frames(1);
    motor->StopInHorizontalMode(true);
    float x = camera->transform().position().x;
    // Without the stop above, this jump would pull the camera along.
    player.SetPosition({50, 0, 0});
    game.Frames(1);
    EXPECT_EQ(camera->transform().position().x, x);
}

TEST_F(CameraTest, ZoomWidensOverFiveThousandFramesOnlyWhileFlying) {
    auto& player = *Reference::Instance->PlayerMotor;
    auto& zoom = *Reference::Instance->CameraZoomOut;
    game.Frames(100);
    EXPECT_EQ(zoom.GetSize(), 5) << "frozen: no zoom";
    player.SetMode("car");
    // Zoom goes from 5 to 9 in 5000 frames, 0.0008 a frame, so 2500 frames add 2. The 2600 in
    // normal mode carry on from there and run 100 past the end; unclamped, the size would reach
    // 9.08.
    game.Frames(2500);
    EXPECT_NEAR(zoom.GetSize(), 7, 0.01f);
    player.SetMode("normal");
    game.Frames(2600);
    EXPECT_NEAR(zoom.GetSize(), 9, 0.001f);
    EXPECT_LT(zoom.GetSize(), 9.001f);
    zoom.Reset();
    EXPECT_EQ(zoom.GetSize(), 5);
}

TEST_F(CameraTest, SpeedometerShowsTruncatedKilometresPerHour) {
    auto& dial = *gulpo::GameObjects::Instance->GameUISpeedometer;
    auto& meter = *dial.GetComponent<gulpo::Speedometer>();
    auto& body = *meter.target;
    struct Case {
        float vx;
        const char* text;
        bool needleAtMin;
    } cases[] = {{4.9f, "36 km/h", false}, {-2, "-14 km/h", true}, {0, "0 km/h", true}};
    // A single factor that fits both moving rows lies between about 7.35 and 7.5. That puts -2
    // between -14.7 and -15, so the "-14" shows a cut toward zero; rounding down would give -15.
    for (const Case& c : cases) {
        body.SetVelocity({c.vx, 0});
        // Called directly so that it reads the velocity just set, with no other component running
        // in between.
        meter.Update();
        EXPECT_EQ(meter.speedLabel->text, c.text);
        if (c.needleAtMin) {
            EXPECT_EQ(meter.arrow->transform().localRotation(), meter.minSpeedArrowAngle);
        }
    }
}

}  // namespace
