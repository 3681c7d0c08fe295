/*
 * Plays a recorded run again in a scene of its own, with drawing off, and reports the score and
 * end frame that come out. Check refuses a record whose values lie outside fixed limits before
 * anything is built. Play then writes a fresh save, builds the game, arms the recorder with the
 * record and starts the run in the way its phase names. From there a frame system feeds the inputs
 * in by frame number, using the recorder's count of run frames as the clock.
 */
#include "scene/RunReplay.hpp"

#include <climits>
#include <cmath>
#include <filesystem>

#include "core/GameFacts.hpp"
#include "core/Reference.hpp"
#include "core/TheGameManager.hpp"
#include "meta/RunRecorder.hpp"
#include "platform/audio/ClipLibrary.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/SpriteLibrary.hpp"
#include "platform/store/PrefsStore.hpp"
#include "presentation/UIManager.hpp"
#include "scene/BuildId.hpp"
#include "scene/GameScene.hpp"

namespace gulpo {
namespace {

using Code = RunRecord::Code;

// Feeds the recorded inputs to the scene at the step of the frame where they were made.
class ReplayDriver : public platform::FrameSystem {
  public:
    ReplayDriver(const RunRecord& r, platform::Scene& s) : record(r), scene(s) {}

    // Before a frame: the pauses made between frames.
    void BeforeFrame() {
        uint32_t n = Recorder().RunFrame();
        if (!Recorder().recording()) return;
        while (next < record.inputs.size() && record.inputs[next].frame == n &&
               record.inputs[next].code == Code::PauseBetweenFrames) {
            // The index moves on with each entry used: with inputs at frames 3, 3 and 7 and the
            // run at frame 3, two pauses are pressed and index 2 waits for frame 7.
            ++next;
            Ui().PauseBtn();
        }
    }

    void OnInput() override {
        // Works once: the flag is cleared before the run is started from inside the input step.
        // The finger state is taken here too, because Play sets it only after this frame has run.
        if (startInInput) {
            startInInput = false;
            Ui().StartPlaying();
            touching = record.touchingAtStart;
        }
        // Outside a recorded run no finger is down, so the menu and the frames after the end see
        // no touch.
        if (!Recorder().recording()) {
            scene.input().LatchThisFrame(false);
            return;
        }
        uint32_t n = Recorder().RunFrame();
        // This frame's touch first, then the controls pressed in it.
        for (size_t i = next; i < record.inputs.size() && record.inputs[i].frame == n; ++i) {
            // This pass only looks ahead and leaves `next` alone. The last touch entry of the
            // frame wins: a down followed by an up in the same frame latches false.
            Code c = record.inputs[i].code;
            if (c == Code::TouchDown) touching = true;
            if (c == Code::TouchUp) touching = false;
        }
        // A finger that stays down has no new entry in later frames, so the kept state is latched
        // again here.
        scene.input().LatchThisFrame(touching);
        // Now the frame's entries are used up. Both loops stop at the first entry of another
        // frame, so the inputs must be sorted by frame, which Check demands.
        while (next < record.inputs.size() && record.inputs[next].frame == n) {
            Code c = record.inputs[next++].code;
            if (c == Code::PauseInFrame) Ui().PauseBtn();
        }
    }

    RunRecorder& Recorder() { return *RunRecorder::Instance; }
    UIManager& Ui() { return *Reference::Instance->UIManager; }

    // Held by reference: the record and the scene must outlive the driver.
    const RunRecord& record;
    platform::Scene& scene;
    // Index of the first input not used yet.
    size_t next = 0;
    bool touching = false;
    bool startInInput = false;
};

bool Finite(double v) {
    return std::isfinite(v);
}

}  // namespace

// Returns the first reason to refuse the record, or an empty string when it may be played.
std::string RunReplay::Check(const RunRecord& r) {
    if (r.build != BuildId::Text()) return "unknown build";
    if (r.multiplier != 1 && r.multiplier != 2 && r.multiplier != 3 && r.multiplier != 5)
        return "a score multiplier the shop does not sell";
    // The HP capacities of the high-score skins, each open from its high score on.
    struct Cap {
        float factor;
        int needed;
    };
    // A manager is made here only to read its default maximum HP.
    const int base = TheGameManager().OriginalMaxHP;
    bool hpOk = r.maxHp == base;
    // The product is cut to a whole number before it is compared. If the base were 100, the
    // factors would give 125, 150 and 175, and 125 would pass only with a high score of 25000 or
    // more.
    for (Cap c : {Cap{1.25f, 25000}, Cap{1.5f, 50000}, Cap{1.75f, 100000}})
        if (r.maxHp == int(float(base) * c.factor) && r.highScore >= c.needed) hpOk = true;
    if (!hpOk) return "a maximum HP no skin gives";
    if (r.extraLives < 0 || r.extraLives > 100000) return "extra lives out of range";
    if (r.highScore < 0 || r.money < 0 || r.score < 0) return "a negative value";
    if (r.skin < -2 || r.skin > 12 || r.skinData.size() > 64) return "an unknown skin";
    const PlayerMotor::Carry& c = r.carry;
    // The ranges written as !(low <= x <= high) also refuse NaN, since comparisons with NaN are
    // false. The velocities use the plain form, which NaN would slip through, so they need Finite
    // first.
    if (!Finite(c.velocityX) || !Finite(c.velocityY) || std::fabs(c.velocityX) > 1000 ||
        std::fabs(c.velocityY) > 1000 || !(c.gravity >= 0 && c.gravity <= 10) ||
        !(c.forceUp >= 2700 && c.forceUp <= 7850) || !(c.forceDown >= 1400 && c.forceDown <= 5200) ||
        c.nextYSpeedIncreaseFromSpeedX < 0 || c.nextYSpeedIncreaseFromSpeedX > 45 || c.level < 0 ||
        c.level > 0xFFFF)
        return "a flight state the game cannot reach";
    bool levelOk = false;
    for (int s : {5, 25001, 35001, 50001, 75001, 100001, 125001, 150001, INT_MAX})
        if (r.levelUpScore == s) levelOk = true;
    if (!levelOk) return "a level-up the game does not have";
    const platform::Scene::Clock& k = r.clock;
    if (!(k.gameTime >= 0 && k.gameTime < 1e9) || !(k.physicsAccumulator > -1e-6 && k.physicsAccumulator < 0.0201) ||
        !(k.frameDelta >= 0 && k.frameDelta <= 4 * platform::Scene::kFrameTime))
        return "a clock out of range";
    if (r.rivals.size() > 100) return "too many rivals";
    // endFrame bounds the loop in Play, so this cap limits how many run frames a replay may take.
    if (!r.ended || r.endFrame > kMaxFrames) return "no end within an hour";
    uint32_t last = 0;
    for (const RunRecord::Input& i : r.inputs) {
        // Equal frames are allowed, as several inputs can fall in one frame: 3, 3, 7 passes, 7, 3
        // does not.
        if (i.frame < last || i.frame > r.endFrame) return "inputs out of order";
        last = i.frame;
    }
    return "";
}

// Wipes dataDir with all it holds before the replay, so it must never be a folder whose content
// matters.
RunReplay::Result RunReplay::Play(const RunRecord& record, platform::SpriteLibrary& sprites,
                                  platform::ClipLibrary* clips, const std::string& dataDir) {
    Result result;
    if (std::string why = Check(record); !why.empty()) {
        result.reason = why;
        return result;
    }
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
    platform::PrefsStore prefs;
    prefs.Open(dataDir, GameFacts::kSaveFile);
    prefs.SetInt("HasPlayedBeforeNewUpdate", 1);
    prefs.SetInt("HighScore", record.highScore);
    prefs.Save();
    {
        // The scene holds a pointer to prefs. This inner block destroys the driver and then the
        // scene before the store is closed and its folder removed.
        platform::Scene scene;
        scene.drawEnabled = false;
        scene.SetPrefs(&prefs);
        ReplayDriver driver(record, scene);
        scene.AddSystem(&driver);
        GameScene::Build(scene, sprites, clips, nullptr);
        scene.Frame();
        RunRecorder& recorder = *RunRecorder::Instance;
        UIManager& ui = *Reference::Instance->UIManager;
        // Armed after the first frame and before any of the starts below, so that the recorder
        // already has the record when the run begins.
        recorder.ArmReplay(record);
        using Phase = RunRecord::StartPhase;
        if (record.phase == Phase::BetweenFrames) {
            ui.StartPlaying();
        } else if (record.phase == Phase::InputStep) {
            driver.startInInput = true;
            scene.Frame();
        } else {
            ui.TapToPlayBtn();
            // Starting by the button may take some frames. The wait ends after 600 of them, and a
            // run that has not begun by then is reported below.
            for (int i = 0; i < 600 && !recorder.recording(); ++i) scene.Frame();
        }
        if (!recorder.recording()) {
            result.reason = "the run did not start";
            return result;
        }
        driver.touching = record.touchingAtStart;
        // Stops when the recorder does, or once the run goes past the recorded end, so a replay
        // that turns out differently does not go on without limit.
        while (recorder.recording() && recorder.RunFrame() <= record.endFrame) {
            driver.BeforeFrame();
            scene.Frame();
        }
        // This is what the recorder took down during the replay, not the record passed in. It is
        // copied out while the scene still exists.
        const RunRecord& played = recorder.record();
        result.ended = played.ended;
        result.endFrame = played.endFrame;
        result.score = played.score;
        scene.RemoveSystem(&driver);
    }
    prefs.Close();
    std::filesystem::remove_all(dataDir, ec);
    return result;
}

}  // namespace gulpo
