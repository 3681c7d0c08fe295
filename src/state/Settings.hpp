#pragma once

#include <string>

namespace platform {
class PrefsStore;
}

namespace gulpo {

// The player's settings, kept in the preferences store beside the progress and written with it
// by TheGameManager::Save().
class Settings {
  public:
    // Volumes are percentages of each source's own level, in steps of kVolumeStep.
    static constexpr int kVolumeStep = 10;
    static constexpr int kMaxVolume = 100;

    int MusicVolume = 100;        // the music and the special songs, percent
    int EffectVolume = 100;       // the sound effects, percent
    bool ShowSpeedometer = true;  // the pause panel's speedometer box
    bool MuteEffects = false;     // the pause panel's sound-effect box ("Bez efekata")
    bool FullScreen = false;      // the desktop window fills the screen
    bool Ghosts = true;           // the daily challenge's ghost flies beside the player

    // Reads every setting that is stored. A value of the wrong type or out of its range keeps the
    // default, with one error line; the store itself is not touched.
    void Load(const platform::PrefsStore& store);
    // Writes every setting into the store's pending changes (the caller saves).
    void Write(platform::PrefsStore& store) const;

    // A volume as the settings hold it: clamped to 0..100 and rounded to the nearest step.
    static int ToStep(int percent);
    // The gain of a volume percentage: each step of kVolumeStep an equal loudness step of
    // kVolumeStepDb, from 100 % (unity) down to 10 % (-27 dB); 0 % is silence.
    static constexpr float kVolumeStepDb = 3;
    static float VolumeGain(int percent);
};

}  // namespace gulpo
