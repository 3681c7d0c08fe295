#pragma once

#include <cstddef>

#include "meta/RunRecord.hpp"
#include "platform/core/Scene.hpp"

namespace gulpo {

// Feeds a record's inputs to the scene at the step of the frame where they were made: a replay's
// only source of touches and pauses (a run played again, or one watched in the live game, where
// the latch it writes in the input step covers the player's own touches).
class ReplayDriver : public platform::FrameSystem {
  public:
    ReplayDriver(const RunRecord& r, platform::Scene& s) : record(r), scene(s) {}

    // Before a frame: the pauses made between frames.
    void BeforeFrame();
    void OnInput() override;

    const RunRecord& record;
    platform::Scene& scene;
    size_t next = 0;
    bool touching = false;
    // The run starts in the next input step (a record started by a control).
    bool startInInput = false;
};

}  // namespace gulpo
