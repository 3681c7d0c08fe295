/*
 * Records runs in the live game and plays them again from their records, expecting the same end
 * frame and score. A run is started from the menu or the pause panel, flown by a fixed pattern of
 * touches until the recorder stops, and its record is then handed to RunReplay::Play. An empty
 * reason means that the replay was accepted. The harder starts are covered as well: a second run
 * in one session, and a restart while paused, also during a timed mode. RunReplay::Check is tested
 * alone with records altered by hand.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "TestGame.hpp"
#include "events/Event.hpp"
#include "meta/RunRecorder.hpp"
#include "platform/input/Input.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/UIManager.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"
#include "wiring/BuildId.hpp"
#include "wiring/RunReplay.hpp"

namespace {

using gulpo::Reference;
using gulpo::RunRecord;
using gulpo::RunRecorder;
using gulpo::RunReplay;
using gulpo::TheGameManager;
using gulpo::test::TempDir;
using gulpo::test::TestGame;

// Presses a control in the next frame's input step, as a click does.
struct PressInFrame : platform::FrameSystem {
    // Emptied before it is called, so the press happens in one frame only; later frames find
    // nothing to do.
    std::function<void()> press;
    void OnInput() override {
        if (press) std::exchange(press, nullptr)();
    }
};

// Flies a run to its end with the weave-then-climb pattern below.
void FlyToTheEnd(TestGame& game, int weavingFrames, bool pauseOnce) {
    gulpo::UIManager& ui = *Reference::Instance->UIManager;
    RunRecorder& recorder = *RunRecorder::Instance;
    platform::Input& input = platform::Input::Of(*game.scene);
    // The cap keeps a run that never ends from hanging the test; the check after the loop then
    // reports it.
    for (int f = 0; recorder.recording() && f < 20000; ++f) {
        // The touch changes every 37 frames: held in 0 to 36, released in 37 to 73, held again
        // from 74.
        bool up = f < weavingFrames ? (f / 37) % 2 == 0 : true;
        input.SetTouchCount(up ? 1 : 0);
        // The press at 300 pauses and the one at 420 resumes. `f` counts on through the 120 frames
        // between, so the touch pattern advances during the pause too.
        if (pauseOnce && (f == 300 || f == 420)) ui.PauseBtn();
        game.Frames(1);
    }
    // The finger is lifted so that it is not still held when a test goes on to another run.
    input.SetTouchCount(0);
    EXPECT_FALSE(recorder.recording()) << "the run did not end";
}

// Plays one run in the live game, with sound, from the menu's tap to its end: a climb-and-sink
// pattern through the food, then the finger held until the top border burns Gulpo out.
RunRecord PlayRun(TestGame& game, int weavingFrames, bool pauseOnce) {
    gulpo::UIManager& ui = *Reference::Instance->UIManager;
    ui.TapToPlayBtn();
    RunRecorder& recorder = *RunRecorder::Instance;
    // Recording does not start with the tap itself, so frames are run until it does, 200 at most.
    for (int i = 0; i < 200 && !recorder.recording(); ++i) game.Frames(1);
    EXPECT_TRUE(recorder.recording());
    FlyToTheEnd(game, weavingFrames, pauseOnce);
    // Returned as a copy, which a later run on the same recorder cannot change.
    return recorder.record();
}

class RunReplayTest : public gulpo::test::StartedGame {
  protected:
    RunReplayTest() : gulpo::test::StartedGame(Start::FirstFrame, true) {}
    RunReplay::Result Replay(const RunRecord& r) {
        // The replay borrows the live game's sprites and clips but gets a data folder of its own.
        return RunReplay::Play(r, game.sprites, &game.clips, replayDir.str() + "/replay");
    }
    TempDir replayDir;
};

TEST_F(RunReplayTest, ARecordedRunEndsTheSameWhenPlayedAgainAndAnEditedOneDoesNot) {
    TheGameManager::Instance->GulpoExtraLives = 1;
    RunRecord run = PlayRun(game, 1500, true);
    ASSERT_TRUE(run.ended);
    ASSERT_GT(run.score, 0);
    EXPECT_FALSE(run.inputs.empty());

    RunReplay::Result again = Replay(run);
    EXPECT_EQ(again.reason, "");
    EXPECT_TRUE(again.ended);
    EXPECT_EQ(again.endFrame, run.endFrame);
    EXPECT_EQ(again.score, run.score);

    // Without the weaving the flight is a different one, and so is another seed's sky.
    RunRecord edited = run;
    // Drops the inputs of frames 201 to 1499 and keeps the start and the final climb.
    std::erase_if(edited.inputs, [](const RunRecord::Input& i) { return i.frame > 200 && i.frame < 1500; });
    RunReplay::Result e = Replay(edited);
    // Either number may match by chance in a different flight, so one difference is enough.
    EXPECT_TRUE(e.endFrame != run.endFrame || e.score != run.score);
    RunRecord reseeded = run;
    // XOR with a nonzero value always gives a different seed.
    reseeded.seed ^= 0x5a5a5a;
    RunReplay::Result r = Replay(reseeded);
    EXPECT_TRUE(r.endFrame != run.endFrame || r.score != run.score);
}

TEST_F(RunReplayTest, TheSecondRunOfASessionPlaysAgainFromItsRecordAlone) {
    TheGameManager::Instance->GulpoExtraLives = 0;
    PlayRun(game, 900, false);
    game.Frames(90);
    RunRecord second = PlayRun(game, 1200, false);
    // The replay is given nothing of the first run, so whatever that run left behind that affects
    // the second must be in the second's record.
    RunReplay::Result again = Replay(second);
    EXPECT_EQ(again.reason, "");
    EXPECT_EQ(again.endFrame, second.endFrame);
    EXPECT_EQ(again.score, second.score);
}

TEST_F(RunReplayTest, ARunRestartedFromThePausePanelPlaysAgain) {
    // The first run is left mid-flight: paused, then restarted by the panel's control, which
    // clicks in the input step of a frame that the pause has already stopped.
    TheGameManager::Instance->GulpoExtraLives = 0;
    gulpo::UIManager& ui = *Reference::Instance->UIManager;
    ui.TapToPlayBtn();
    platform::Input::Of(*game.scene).SetTouchCount(1);
    game.Frames(500);
    ui.PauseBtn();
    game.Frames(30);
    PressInFrame click;
    // Called directly from here, between frames, StartPlaying would not begin the run in the input
    // step, which is the start phase checked below.
    click.press = [&ui] { ui.StartPlaying(); };
    game.scene->AddSystem(&click);
    game.Frames(1);
    // The scene was given the address of a local object, so it is removed before that goes out of
    // scope.
    game.scene->RemoveSystem(&click);
    ASSERT_TRUE(RunRecorder::Instance->recording());
    EXPECT_EQ(RunRecorder::Instance->record().phase, RunRecord::StartPhase::InputStep);
    FlyToTheEnd(game, 1000, false);
    const RunRecord& run = RunRecorder::Instance->record();
    RunReplay::Result again = Replay(run);
    EXPECT_EQ(again.reason, "");
    EXPECT_EQ(again.endFrame, run.endFrame);
    EXPECT_EQ(again.score, run.score);
}

TEST_F(RunReplayTest, RecordsOutsideWhatTheGameCanProduceAreRefused) {
    RunRecord good;
    // The base record must pass as it stands; each case then changes one thing, so the reason
    // returned belongs to that change.
    good.build = gulpo::BuildId::Text();
    good.ended = true;
    good.endFrame = 100;
    good.skinData = TheGameManager::kDefaultSkinData;
    EXPECT_EQ(RunReplay::Check(good), "");
    struct Case {
        const char* what;
        void (*edit)(RunRecord&);
        const char* reason;
    } cases[] = {
        {"another build", [](RunRecord& r) { r.build = "gulpo-0.0-feedface"; }, "unknown build"},
        {"x4", [](RunRecord& r) { r.multiplier = 4; }, "a score multiplier the shop does not sell"},
        {"hp 99", [](RunRecord& r) { r.maxHp = 99; }, "a maximum HP no skin gives"},
        {"strong skin, low score", [](RunRecord& r) { r.maxHp = 37; }, "a maximum HP no skin gives"},
        {"lives", [](RunRecord& r) { r.extraLives = -1; }, "more extra lives than the game holds"},
        {"force", [](RunRecord& r) { r.carry.forceUp = 1e6f; }, "a flight state the game cannot reach"},
        {"no end", [](RunRecord& r) { r.ended = false; }, "no end within an hour"},
        {"order",
         [](RunRecord& r) {
             // Both frames lie before the end at 100; only their order, 50 before 10, is wrong.
             r.inputs = {{50, RunRecord::Code::TouchDown}, {10, RunRecord::Code::TouchUp}};
         },
         "inputs out of order"},
    };
    for (const Case& c : cases) {
        RunRecord r = good;
        c.edit(r);
        EXPECT_EQ(RunReplay::Check(r), c.reason) << c.what;
    }
    RunRecord strong = good;
    // The same 37 HP was refused above with the high score left at its default; 25000 makes it
    // acceptable.
    strong.maxHp = 37;
    strong.highScore = 25000;
    EXPECT_EQ(RunReplay::Check(strong), "");
}

}  // namespace

namespace {

// A run restarted from the pause panel while a timed mode of the run before still waits for its
// end: the new run plays again from its record alone. One case per mode, so they run side by side.
struct TimedModeCase {
    const char* name;
    void (gulpo::Event::*enter)();
};
// GoogleTest finds this by argument lookup and prints the mode's name instead of the struct's raw
// bytes.
void PrintTo(const TimedModeCase& c, std::ostream* os) { *os << c.name; }
class RunReplayModesTest : public ::testing::TestWithParam<TimedModeCase> {};

TEST_P(RunReplayModesTest, ARunRestartedDuringATimedModePlaysAgain) {
    const TimedModeCase& c = GetParam();
    TempDir dir, replayDir;
    TestGame game(dir.str(), gulpo::test::TestSeed(), true);
    game.Frames(1);
    TheGameManager::Instance->GulpoExtraLives = 0;
    gulpo::UIManager& ui = *Reference::Instance->UIManager;
    ui.TapToPlayBtn();
    platform::Input::Of(*game.scene).SetTouchCount(1);
    // The run is 400 frames old when the mode's handler is called directly, without flying into
    // anything. The pause comes 100 frames later, while the mode is still on.
    game.Frames(400);
    (Reference::Instance->Event.Get()->*c.enter)();
    game.Frames(100);
    ui.PauseBtn();
    game.Frames(30);
    PressInFrame click;
    click.press = [&ui] { ui.StartPlaying(); };
    game.scene->AddSystem(&click);
    game.Frames(1);
    game.scene->RemoveSystem(&click);
    ASSERT_TRUE(RunRecorder::Instance->recording());
    FlyToTheEnd(game, 1000, false);
    const RunRecord& run = RunRecorder::Instance->record();
    RunReplay::Result again = RunReplay::Play(run, game.sprites, &game.clips, replayDir.str() + "/replay");
    EXPECT_EQ(again.reason, "");
    EXPECT_EQ(again.endFrame, run.endFrame);
    EXPECT_EQ(again.score, run.score);
}

// The last argument names each test after its mode. GoogleTest needs these names to be unique and
// made of letters, digits and underscores, which also holds for any mode added here.
INSTANTIATE_TEST_SUITE_P(EachTimedMode, RunReplayModesTest,
                         ::testing::Values(TimedModeCase{"Golf2", &gulpo::Event::Golf2OnTriggerEnter},
                                           TimedModeCase{"Protein", &gulpo::Event::ProteinOnTriggerEnter},
                                           TimedModeCase{"Pufo", &gulpo::Event::PufoOnTriggerEnter},
                                           TimedModeCase{"Lisanor", &gulpo::Event::LisanorOnTriggerEnter},
                                           TimedModeCase{"Korida", &gulpo::Event::KoridaOnTriggerEnter},
                                           TimedModeCase{"Magnet", &gulpo::Event::MagnetOnTriggerEnter},
                                           TimedModeCase{"SlowDown", &gulpo::Event::GulpoSlowDownOnTriggerEnter},
                                           TimedModeCase{"Audi", &gulpo::Event::AudiOnTriggerEnter},
                                           TimedModeCase{"Police", &gulpo::Event::PoliceOnTriggerEnter},
                                           TimedModeCase{"Kamion", &gulpo::Event::KamionOnTriggerEnter}),
                         [](const ::testing::TestParamInfo<TimedModeCase>& i) { return std::string(i.param.name); });

}  // namespace
