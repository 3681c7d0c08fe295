#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/Component.hpp"

namespace gulpo {

// The race-car tape: when the run's score nears the next rival's on the leaderboard, the tape is
// laid ahead of the player and the rival named; flying through it plays its "Bravoo!!!". The
// rivals are the run record's, so a replayed run lays the same tapes.
class RivalTape : public platform::Behaviour<RivalTape> {
  public:
    void Update() override;

  private:
    uint64_t run = 0;
    size_t next = 0;
};

}  // namespace gulpo
