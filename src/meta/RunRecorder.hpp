#pragma once

#include <optional>
#include <string>

#include "meta/RunRecord.hpp"
#include "platform/core/Component.hpp"
#include "platform/core/Ref.hpp"

namespace gulpo {

// Writes down each run as it is played (see RunRecord), so that a new high score can be sent with
// the proof of how it was made. Armed with a record, it starts the next run from that record's
// seed and clock instead, which is how a run is played again.
class RunRecorder : public platform::Behaviour<RunRecorder> {
  public:
    static platform::Ref<RunRecorder> Instance;

    // The build identifier written into every record (set by the scene).
    std::string BuildId;

    void Awake() override;
    void Update() override;

    // Called by the run's start, each pause or resume, and the run's end.
    void Begin();
    void Pause();
    void End(int score);

    // The next Begin reseeds with this record's seed and resumes its clock.
    void ArmReplay(const RunRecord& record) { replay_ = record; }
    bool recording() const { return recording_; }
    const RunRecord& record() const { return record_; }
    // The frame number of the run the scene is in now (input-step numbering).
    uint32_t RunFrame() const;
    // How many runs have begun (a new run starts a new count of the tapes and the like).
    uint64_t runs() const { return runs_; }

    // The state's checkpoint for a frame (see RunRecord::checkpoints).
    uint32_t Checkpoint(uint32_t frame) const;

  private:
    RunRecord record_;
    std::optional<RunRecord> replay_;
    uint64_t beginFrame_ = 0;
    uint32_t nextCheckpoint_ = RunRecord::kCheckpointFrames;
    bool recording_ = false;
    bool lastTouching_ = false;
    uint64_t runs_ = 0;
};

}  // namespace gulpo
