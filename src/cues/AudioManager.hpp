#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/AudioClip.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/core/Component.hpp"

namespace gulpo {

// Music and sound effects by key, on three sources: normal music, special songs, effects.
class AudioManager : public platform::Behaviour<AudioManager> {
  public:
    using Clip = platform::ClipRef;
    using ClipList = std::vector<platform::ClipRef>;
    using Source = std::shared_ptr<platform::AudioSource>;

    ClipList GameSongs;
    ClipList UltimateSongs;
    ClipList AudiSongs;
    ClipList LadaSongs;
    ClipList PufoSongs;
    ClipList MasaMasaSongs;
    ClipList CrnaDvojkaSongs;
    ClipList Psovke;
    ClipList Lisanor;
    ClipList VoziMeNaPale;
    ClipList Korida;
    ClipList GulpoBMW;
    Clip MenuSong;
    Clip BioSamPijanac;
    Clip DobraGodinaSong;
    Clip VratiMeni200Eura;
    Clip GulpoDezoriClip;
    Clip SanzakSong;
    Clip KoloZa100KScore;
    Clip HereComesTheMoney;
    Clip Mario;
    Clip IntroSoundEffect;
    Clip StartOfGameSoundEffect;
    Clip SlotMachineStartSpinningSoundEffect;
    Clip CudoNevidjenoSoundEffect;
    Clip LevelUpSoundEffect;
    ClipList SlotMachineWinningSoundEffects;
    ClipList SlotMachineLosingSoundEffects;
    ClipList MoneySoundEffects;
    // Unset sources make their operations do nothing.
    Source ASNormal;
    Source ASSpecial;
    Source ASEffect;
    std::string whatIsPaused;
    // Each source's full level (0..1), set in the scene; the player's volume settings scale it.
    float NormalVolume = 1;
    float SpecialVolume = 1;
    float EffectVolume = 1;

    void Start() override;

    void PlaySong(const std::string& name);
    void PlayEffect(const std::string& name);
    void PlayPsovka();
    void PlayMenuMusic();
    void SetPitch(const std::string& asName, float pitch);
    void Pause(const std::string& asName, bool pause);
    void PauseAll(bool pause);
    void Stop(const std::string& asName);
    void StopAll();
    void Mute(const std::string& asName, bool mute);
    // The player's volume for a channel ("normal", "special", "effect", or "all" for the two
    // music sources), 0..1 of the source's full level; other names do nothing.
    void SetVolume(const std::string& asName, float level);
    bool IsPlaying(const std::string& asName);
    // A mono clip cut from `clip` between the two times in seconds; null with one error line when
    // there is no clip or the cut is empty.
    Clip MakeSubclip(const Clip& clip, float start, float stop);
    AudioManager& GetRefence() { return *this; }

    // A source as the headless state shows it; `clip` is the field its clip came from, such as
    // "BioSamPijanac" or "GameSongs[1]".
    struct SourceState {
        std::string clip;
        bool playing = false;
        bool paused = false;
        float pitch = 1;
        bool mute = false;
        float time = 0;
        float volume = 1;
    };
    // By channel name "normal", "special" or "effect"; another name gives a blank state.
    SourceState State(const std::string& channel) const;

    // Every clip and clip field by name, in declaration order, for the scene's wiring.
    std::vector<std::pair<const char*, Clip*>> Clips();
    std::vector<std::pair<const char*, ClipList*>> ClipLists();

  private:
    struct Pick {
        Clip clip;
        std::string field;
        bool ok = false;
    };
    Pick PickFrom(const ClipList& list, const char* field);
    platform::AudioSource* Channel(const std::string& lowerName) const;
    void Assign(const Source& source, Pick pick);

    // The field each source's clip came from.
    std::string normalField_;
    std::string specialField_;
    std::string effectField_;
};

}  // namespace gulpo
