#pragma once

#include <cstdint>
#include <string>

#include "meta/RunRecord.hpp"

namespace platform {
class ClipLibrary;
class SpriteLibrary;
}  // namespace platform

namespace gulpo {

// Plays a recorded run again in a fresh scene of this build, with no window and no sound, and
// tells how it ended. The same build, start, seed and inputs always end the same way.
class RunReplay {
  public:
    // Longest run that is played again: one hour of frames, pauses included.
    static constexpr uint32_t kMaxFrames = 60 * 60 * 60;

    struct Result {
        bool ended = false;  // the run ended (no HP, no extra life) within the record's frames
        uint32_t endFrame = 0;
        int score = 0;
        std::string reason;  // why the record could not be played, empty when it was
        uint32_t playedTo = 0;  // the last of the run's frames the replay played
        int extraLivesUsed = 0;
        std::string path;  // the flight as GhostPath text (played runs)
    };

    // dataDir: a folder for the replay's own preferences store (its contents are overwritten).
    static Result Play(const RunRecord& record, platform::SpriteLibrary& sprites, platform::ClipLibrary* clips,
                       const std::string& dataDir);

    // Empty when the record's start state and inputs are ones the game can produce; else why not.
    static std::string Check(const RunRecord& record);
};

}  // namespace gulpo
