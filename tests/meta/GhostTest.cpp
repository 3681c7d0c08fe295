#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestGame.hpp"
#include "meta/Ghost.hpp"
#include "meta/RunRecorder.hpp"
#include "platform/core/LocalClock.hpp"
#include "platform/input/Input.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "platform/ui/UIButton.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/UIManager.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"
#include "wiring/RunReplay.hpp"
#include "wiring/ui/UiNames.hpp"

namespace {

using gulpo::Ghost;
using gulpo::GhostPath;
using gulpo::RunRecord;
using gulpo::test::TempDir;
using gulpo::test::TestGame;

constexpr int64_t kChristmas = 1798156800;  // 2026-12-25 00:00 UTC

struct Flight {
    RunRecord record;
    int ghostFrames = 0;      // frames the ghost was shown
    float farthest = 0;       // the ghost's largest distance from the player at a sample
};

// Today's challenge flown from the menu with one pattern of touches; `path` is given to the ghost
// once the run is under way (empty: none).
Flight FlyDaily(const std::string& path, bool ghostsOn) {
    TempDir dir;
    TestGame game(dir.str(), gulpo::test::TestSeed(), true);
    game.Frames(1);
    gulpo::TheGameManager::Instance->Settings.Ghosts = ghostsOn;
    game.scene->FindByName(gulpo::UiNames::kDailyButton)->Require<platform::UIButton>().Click();
    gulpo::Reference::Instance->UIManager->TapToPlayBtn();
    gulpo::RunRecorder& recorder = *gulpo::RunRecorder::Instance;
    for (int i = 0; i < 200 && !recorder.recording(); ++i) game.Frames(1);
    EXPECT_TRUE(recorder.recording());
    Ghost& ghost = *Ghost::Instance;
    if (!path.empty()) {
        EXPECT_TRUE(ghost.SetPath(path));
    }
    Flight out;
    for (int f = 0; recorder.recording() && f < 20000; ++f) {
        platform::Input::Of(*game.scene).SetTouchCount(f < 650 ? (f / 47) % 2 : 1);
        const uint32_t frame = recorder.RunFrame();
        const platform::Vec3 p = gulpo::Reference::Instance->PlayerMotor->transform().position();
        game.Frames(1);
        if (!ghost.flying()) continue;
        ++out.ghostFrames;
        EXPECT_TRUE(ghost.gameObject().GetComponent<platform::SpriteRenderer>()->enabled);
        EXPECT_FALSE(ghost.gameObject().GetComponent<platform::Rigidbody2D>()) << "no body";
        // A sample's frame: the ghost stands where the player stood as that frame began.
        if (frame % GhostPath::kStep == 0) {
            platform::Vec3 g = ghost.transform().position();
            out.farthest = std::max({out.farthest, std::abs(g.x - p.x), std::abs(g.y - p.y)});
        }
    }
    EXPECT_FALSE(ghost.flying()) << "no ghost after the run";
    out.record = recorder.record();
    return out;
}

// The same inputs in the same day's world make the same run, ghost or none; the ghost flies the
// path it was given (here the same flight, so it stays on the player) and only when allowed.
TEST(GhostTest, ARunFlownWithAGhostIsTheRunFlownWithoutOne) {
    platform::LocalClock::SetFixedUtc(kChristmas + 1800);
    Flight alone = FlyDaily("", true);
    ASSERT_TRUE(alone.record.ended);
    EXPECT_EQ(alone.ghostFrames, 0) << "no path (offline): no ghost";

    TempDir replayDir;
    std::string path;
    {
        TempDir dir;
        TestGame game(dir.str(), gulpo::test::TestSeed(), true);
        gulpo::RunReplay::Result r =
            gulpo::RunReplay::Play(alone.record, game.sprites, &game.clips, replayDir.str() + "/r");
        ASSERT_EQ(r.reason, "");
        path = r.path;
    }
    ASSERT_FALSE(path.empty());

    Flight chased = FlyDaily(path, true);
    EXPECT_GT(chased.ghostFrames, 100);
    EXPECT_LE(chased.farthest, 0.5f / GhostPath::kScale + 1e-3f) << "the ghost flies its path";
    EXPECT_EQ(chased.record.score, alone.record.score);
    EXPECT_EQ(chased.record.endFrame, alone.record.endFrame);
    EXPECT_EQ(chased.record.checkpoints, alone.record.checkpoints) << "the same state all the way";
    {
        TempDir dir;
        TestGame game(dir.str(), gulpo::test::TestSeed(), true);
        gulpo::RunReplay::Result r =
            gulpo::RunReplay::Play(chased.record, game.sprites, &game.clips, replayDir.str() + "/r");
        EXPECT_EQ(r.reason, "");
        EXPECT_EQ(r.score, alone.record.score) << "the run with a ghost replays as the one without";
    }

    Flight off = FlyDaily(path, false);
    EXPECT_EQ(off.ghostFrames, 0) << "POSTAVKE turned ghosts off";
    EXPECT_EQ(off.record.checkpoints, alone.record.checkpoints);
    platform::LocalClock::SetFixedUtc(std::nullopt);
}

}  // namespace
