/*
 * Plays a record again in a scene of its own and compares the game state with the record's
 * checkpoints on the way. The record is checked first, then a fresh preferences store and scene
 * are built, the recorder is armed and the run is started in the phase the record names. From
 * there each pass gives the driver its between-frames step and runs one frame, until the run ends,
 * the record's last frame is passed or a checkpoint differs.
 */
#include "wiring/RunReplay.hpp"

#include <algorithm>
#include <filesystem>

#include "meta/GhostPath.hpp"
#include "meta/RunRecorder.hpp"
#include "meta/RunStartBounds.hpp"
#include "platform/audio/ClipLibrary.hpp"
#include "platform/core/Scene.hpp"
#include "platform/input/Input.hpp"
#include "platform/render/SpriteLibrary.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "platform/store/PrefsStore.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/UIManager.hpp"
#include "state/GameFacts.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"
#include "wiring/BuildId.hpp"
#include "wiring/GameScene.hpp"
#include "wiring/ReplayDriver.hpp"

namespace gulpo {

std::string RunReplay::Check(const RunRecord& r) {
    if (r.build != BuildId::Text()) return "unknown build";
    if (std::string why = RunStartBounds::Check(r); !why.empty()) return why;
    if (!r.ended || r.endFrame > kMaxFrames) return "no end within an hour";
    // The count must fit the end frame, since playback compares only checkpoints present on both
    // sides and would not notice absent ones.
    if (r.checkpoints.size() != RunRecord::CheckpointsFor(r.endFrame)) return "checkpoints that do not cover the run";
    uint32_t last = 0;
    for (const RunRecord::Input& i : r.inputs) {
        // Equal frames are allowed, as one frame can hold several inputs: 5, 5, 9 passes, while 5,
        // 4 fails.
        if (i.frame < last || i.frame > r.endFrame) return "inputs out of order";
        last = i.frame;
    }
    return "";
}

RunReplay::Result RunReplay::Play(const RunRecord& record, platform::SpriteLibrary& sprites,
                                  platform::ClipLibrary* clips, const std::string& dataDir) {
    Result result;
    if (std::string why = Check(record); !why.empty()) {
        result.reason = why;
        return result;
    }
    // With an error code, a failed removal is reported there instead of thrown.
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
    platform::PrefsStore prefs;
    prefs.Open(dataDir, GameFacts::kSaveFile);
    prefs.SetInt("HasPlayedBeforeNewUpdate", 1);
    prefs.SetInt("HighScore", record.highScore);
    prefs.Save();
    {
        // The scene borrows prefs, so this block ends its life before the store is closed below.
        platform::Scene scene;
        scene.drawEnabled = false;
        scene.Lend(&prefs);
        ReplayDriver driver(record, scene);
        scene.AddSystem(&driver);
        GameScene::Build(scene, sprites, clips, nullptr);
        scene.Frame();
        RunRecorder& recorder = *RunRecorder::Instance;
        UIManager& ui = *Reference::Instance->UIManager;
        // Arming comes before any of the three starts, so the run begins from the record's state.
        recorder.ArmReplay(record);
        using Phase = RunRecord::StartPhase;
        if (record.phase == Phase::BetweenFrames) {
            ui.StartPlaying();
        } else if (record.phase == Phase::InputStep) {
            driver.startInInput = true;
            scene.Frame();
        } else {
            ui.TapToPlayBtn();
            // The tap leads to a run-in flight, so the start comes some frames later; the cap of
            // 600 stops the wait if it never comes.
            for (int i = 0; i < 600 && !recorder.recording(); ++i) scene.Frame();
        }
        if (!recorder.recording()) {
            result.reason = "the run did not start";
            return result;
        }
        driver.touching = record.touchingAtStart;
        // Each checkpoint the replay passes is held against the record's: the first that differs
        // ends the replay there, so a record that parts from its own flight costs little.
        size_t checked = 0;
        GhostPath path;
        PlayerMotor& player = *Reference::Instance->PlayerMotor;
        while (recorder.recording() && recorder.RunFrame() <= record.endFrame) {
            // Where the player is as the frame begins: what a ghost shows at that frame.
            if (recorder.RunFrame() % GhostPath::kStep == 0) {
                platform::Vec3 at = player.transform().position();
                const platform::SpriteRenderer* look = player.gameObject().GetComponent<platform::SpriteRenderer>();
                path.Add(recorder.RunFrame(), at.x, at.y, look && look->sprite ? look->sprite->name : std::string());
            }
            driver.BeforeFrame();
            scene.Frame();
            const std::vector<uint32_t>& marks = recorder.record().checkpoints;
            // checked carries over between frames, so each matching checkpoint is compared once.
            // With 2 matching marks so far against 3 in the record, it stops at 2 and the replay
            // goes on.
            for (; checked < marks.size() && checked < record.checkpoints.size(); ++checked)
                if (marks[checked] != record.checkpoints[checked]) break;
            // Below both sizes means the loop above stopped on a difference, not on running out of
            // marks.
            if (checked < marks.size() && checked < record.checkpoints.size()) break;
        }
        const RunRecord& played = recorder.record();
        // Between frames the recorder counts the frame to come.
        result.playedTo = std::max<uint32_t>(recorder.RunFrame(), 1) - 1;
        if (checked < played.checkpoints.size() && checked < record.checkpoints.size()) {
            // Checkpoint index 0 belongs to frame kCheckpointFrames, hence the + 1.
            uint32_t frame = uint32_t(checked + 1) * RunRecord::kCheckpointFrames;
            result.reason = "the game state at frame " + std::to_string(frame) + " does not match the record";
        } else {
            // An empty reason alone does not mean the run ended: ended stays false if it was still
            // going after the record's last frame.
            result.ended = played.ended;
            result.endFrame = played.endFrame;
            result.score = played.score;
            // Lives gained during the run can leave more than at the start, so the difference is
            // held at 0.
            result.extraLivesUsed = std::max(0, record.extraLives - TheGameManager::Instance->GulpoExtraLives);
            result.path = path.Encode();
        }
        scene.RemoveSystem(&driver);
    }
    prefs.Close();
    std::filesystem::remove_all(dataDir, ec);
    return result;
}

}  // namespace gulpo
