#pragma once

#include <string>

namespace platform {
class Audio;
class ClipLibrary;
}  // namespace platform

namespace gulpo {

class AudioManager;

// The audio manager's scene settings: its clips and clip lists by field name, and its sources.
class AudioWiring {
  public:
    static constexpr float kMusicVolume = 0.7f;
    static constexpr float kSpecialVolume = 0.8f;
    static constexpr float kEffectVolume = 0.85f;  // headroom when a curse lands on loud music

    // Fills every clip field from the library (a missing clip logs one line and stays silent) and
    // makes the three sources on the mixer (without one they stay silent).
    static void Wire(AudioManager& manager, platform::ClipLibrary& clips, platform::Audio* audio);

    // Where the rendered clips are: $GULPO_CLIPS, else the build's clip folder.
    static std::string ClipDir();
};

}  // namespace gulpo
