/*
 * Connects the audio manager to its sounds: every named slot it exposes is filled from the clip
 * library, then three sources are made on the same mixer and handed over. Each source's starting
 * volume is also copied into the manager's own field, so the two agree at the start.
 */
#include "wiring/AudioWiring.hpp"

#include <cstdlib>
#include <memory>

#include "cues/AudioManager.hpp"
#include "platform/audio/Audio.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/audio/ClipLibrary.hpp"

namespace gulpo {

void AudioWiring::Wire(AudioManager& manager, platform::ClipLibrary& clips, platform::Audio* audio) {
    for (auto& [name, slot] : manager.Clips()) *slot = clips.Get(name);
    for (auto& [name, slot] : manager.ClipLists()) *slot = clips.GetList(name);

    // The music loops under the game; special songs and effects play once.
    auto make = [audio](float volume, bool loop) {
        auto s = std::make_shared<platform::AudioSource>(audio);
        s->SetVolume(volume);
        s->SetLoop(loop);
        return s;
    };
    manager.ASNormal = make(kMusicVolume, true);
    manager.ASSpecial = make(kSpecialVolume, false);
    manager.ASEffect = make(kEffectVolume, false);
    manager.NormalVolume = kMusicVolume;
    manager.SpecialVolume = kSpecialVolume;
    manager.EffectVolume = kEffectVolume;
}

std::string AudioWiring::ClipDir() {
    // A variable that is set but empty counts as unset, so the build's folder is used.
    if (const char* c = std::getenv("GULPO_CLIPS"); c && *c) return c;
    return GULPO_CLIPS_DIR;
}

}  // namespace gulpo
