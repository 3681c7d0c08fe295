/*
 * Plays music and effects on three audio sources, finding the clip by a lower-cased key in a table
 * whose rows point at a single clip or at a list to draw from at random. A play call turns the key
 * into a Pick, Assign puts its clip on the source and records the field it came from, and only
 * then is the source started. Normal and special music displace each other: menu or game music
 * stops the special source, while a special song pauses the normal one. The other operations reach
 * a source by channel name.
 */
#include "cues/AudioManager.hpp"

#include <algorithm>
#include <cctype>

#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "player/PlayerMotor.hpp"
#include "state/Reference.hpp"

namespace gulpo {
namespace {

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char can hold for non-ASCII bytes.
std::string Lower(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A key's clip: a single clip field or a clip list to pick from.
struct SongRow {
    // Must be lower case, because it is compared with a name that has already been through Lower.
    const char* key;
    // The name that State reports and that the empty-list error prints, so it has to match the
    // member in the same row.
    const char* field;
    // Exactly one of clip and list is set in a row. Callers test list first and otherwise use clip
    // without a check, so a row with neither would break them.
    AudioManager::Clip AudioManager::*clip;
    AudioManager::ClipList AudioManager::*list;
};

using AM = AudioManager;
// Keys for the special source. "menu" and "game" are absent because PlaySong handles them before
// it searches here.
const SongRow kSpecialSongs[] = {
    {"masamasa", "MasaMasaSongs", nullptr, &AM::MasaMasaSongs},
    {"audi", "AudiSongs", nullptr, &AM::AudiSongs},
    {"pufo", "PufoSongs", nullptr, &AM::PufoSongs},
    {"lada", "LadaSongs", nullptr, &AM::LadaSongs},
    {"kamion", "VoziMeNaPale", nullptr, &AM::VoziMeNaPale},
    {"korida", "Korida", nullptr, &AM::Korida},
    {"lisanor", "Lisanor", nullptr, &AM::Lisanor},
    {"golf2", "CrnaDvojkaSongs", nullptr, &AM::CrnaDvojkaSongs},
    {"gulpobmw", "GulpoBMW", nullptr, &AM::GulpoBMW},
    {"ultimate", "UltimateSongs", nullptr, &AM::UltimateSongs},
    {"drunk", "BioSamPijanac", &AM::BioSamPijanac, nullptr},
    {"jebiga", "DobraGodinaSong", &AM::DobraGodinaSong, nullptr},
    {"200eura", "VratiMeni200Eura", &AM::VratiMeni200Eura, nullptr},
    {"dezori", "GulpoDezoriClip", &AM::GulpoDezoriClip, nullptr},
    {"100k", "KoloZa100KScore", &AM::KoloZa100KScore, nullptr},
    {"money", "HereComesTheMoney", &AM::HereComesTheMoney, nullptr},
    {"mario", "Mario", &AM::Mario, nullptr},
};

// Searched apart from the songs, so a key may be in both tables: "money" draws from
// MoneySoundEffects here but plays HereComesTheMoney as a song.
const SongRow kEffects[] = {
    {"intro", "IntroSoundEffect", &AM::IntroSoundEffect, nullptr},
    {"start", "StartOfGameSoundEffect", &AM::StartOfGameSoundEffect, nullptr},
    {"slotmachinestart", "SlotMachineStartSpinningSoundEffect", &AM::SlotMachineStartSpinningSoundEffect,
     nullptr},
    {"slotmachinewin", "SlotMachineWinningSoundEffects", nullptr, &AM::SlotMachineWinningSoundEffects},
    {"slotmachineloss", "SlotMachineLosingSoundEffects", nullptr, &AM::SlotMachineLosingSoundEffects},
    {"cudonevidjeno", "CudoNevidjenoSoundEffect", &AM::CudoNevidjenoSoundEffect, nullptr},
    {"money", "MoneySoundEffects", nullptr, &AM::MoneySoundEffects},
    {"levelup", "LevelUpSoundEffect", &AM::LevelUpSoundEffect, nullptr},
};

// Taking the array by reference lets the compiler deduce the row count, so a table can grow
// without a separate size. The first match wins, and null means the key is in no row.
template <size_t N>
const SongRow* Find(const SongRow (&rows)[N], const std::string& key) {
    for (const SongRow& r : rows)
        if (key == r.key) return &r;
    return nullptr;
}

}  // namespace

void AudioManager::Start() {
    PlayEffect("intro");
    // The intro sits on the effect source and the menu music on the normal one, so starting the
    // music does not cut the intro off.
    Invoke([this] { PlayMenuMusic(); }, 2.0f);
}

AudioManager::Pick AudioManager::PickFrom(const ClipList& list, const char* field) {
    // An empty list has nothing to pick: the caller does nothing.
    if (list.empty()) {
        platform::Log::Error(std::string("AudioManager: the clip list ") + field + " is empty");
        // The default Pick has ok false. That differs from a single clip field that is unset,
        // where the clip is null but ok is true and the play call goes on.
        return {};
    }
    // The index becomes part of the recorded name: a draw of 2 from Psovke gives "Psovke[2]".
    int i = scene().random().Index(int(list.size()));
    return {list[size_t(i)], std::string(field) + "[" + std::to_string(i) + "]", true};
}

// Sets the clip without starting it; the caller plays the source afterwards.
void AudioManager::Assign(const Source& source, Pick pick) {
    if (!source) return;
    source->SetClip(pick.clip);
    // The channel is recognised by comparing pointers, so the source passed in must be one of the
    // three members.
    if (source == ASNormal) normalField_ = pick.field;
    if (source == ASSpecial) specialField_ = pick.field;
    if (source == ASEffect) effectField_ = pick.field;
}

// Expects a name already in lower case. "all" is not a channel and gives null, so Pause, Stop and
// Mute ignore it. The pointer is borrowed; the member keeps ownership.
platform::AudioSource* AudioManager::Channel(const std::string& lowerName) const {
    if (lowerName == "normal") return ASNormal.get();
    if (lowerName == "special") return ASSpecial.get();
    if (lowerName == "effect") return ASEffect.get();
    return nullptr;
}

// Menu and game music go to the normal source, every other key to the special one. A special song
// pauses the normal music rather than stopping it, so Pause("normal", false) can take it up again.
void AudioManager::PlaySong(const std::string& name) {
    const std::string key = Lower(name);
    if (key == "menu" || key == "game") {
        Pick pick{MenuSong, "MenuSong", true};
        if (key == "game") {
            // DezoriMode replaces the random draw with one fixed song.
            if (Reference::Instance->PlayerMotor->DezoriMode)
                pick = {SanzakSong, "SanzakSong", true};
            else
                pick = PickFrom(GameSongs, "GameSongs");
            // Leaving before any source is touched means an empty list lets the current music play
            // on.
            if (!pick.ok) return;
        }
        Assign(ASNormal, pick);
        if (ASSpecial) ASSpecial->Stop();
        if (ASNormal) ASNormal->Play();
        return;
    }
    if (const SongRow* row = Find(kSpecialSongs, key)) {
        Pick pick =
            row->list ? PickFrom(this->*row->list, row->field) : Pick{this->*row->clip, row->field, true};
        if (!pick.ok) return;
        Assign(ASSpecial, pick);
    }
    // A key in no row still interrupts the music and restarts the special source's clip.
    if (ASNormal) ASNormal->Pause();
    if (ASSpecial) ASSpecial->Play();
}

// All effects share one source, so a new one takes the place of the last. A key in no row plays
// the clip the source already holds.
void AudioManager::PlayEffect(const std::string& name) {
    const std::string key = Lower(name);
    if (const SongRow* row = Find(kEffects, key)) {
        Pick pick =
            row->list ? PickFrom(this->*row->list, row->field) : Pick{this->*row->clip, row->field, true};
        if (!pick.ok) return;
        Assign(ASEffect, pick);
    }
    if (ASEffect) ASEffect->Play();
}

// Uses the effect source as well, so it replaces an effect that is still sounding.
void AudioManager::PlayPsovka() {
    Pick pick = PickFrom(Psovke, "Psovke");
    if (!pick.ok) return;
    Assign(ASEffect, pick);
    if (ASEffect) ASEffect->Play();
}

void AudioManager::PlayMenuMusic() {
    PlaySong("menu");
}

void AudioManager::SetPitch(const std::string& asName, float pitch) {
    const std::string key = Lower(asName);
    // "all" covers the two music sources; effects keep their own pitch.
    if (key == "all") {
        if (ASNormal) ASNormal->SetPitch(pitch);
        if (ASSpecial) ASSpecial->SetPitch(pitch);
    } else if (platform::AudioSource* s = Channel(key)) {
        s->SetPitch(pitch);
    }
}

void AudioManager::Pause(const std::string& asName, bool pause) {
    // "effect" pauses and resumes the effect source, like the other channel operations.
    if (platform::AudioSource* s = Channel(Lower(asName))) {
        if (pause)
            s->Pause();
        else
            s->UnPause();
    }
}

// Pauses one music source, trying normal before special, and remembers which so that the resume
// call wakes the same one. The effect source is not touched.
void AudioManager::PauseAll(bool pause) {
    if (pause) {
        // If neither is playing, whatIsPaused keeps its value. A second pause in a row therefore
        // does not lose the record of the first.
        if (ASNormal && ASNormal->isPlaying()) {
            whatIsPaused = "normal";
            ASNormal->Pause();
        } else if (ASSpecial && ASSpecial->isPlaying()) {
            ASSpecial->Pause();
            whatIsPaused = "special";
        }
        return;
    }
    if (whatIsPaused == "normal") {
        if (ASNormal) ASNormal->UnPause();
    } else if (whatIsPaused == "special") {
        if (ASSpecial) ASSpecial->UnPause();
    }
}

void AudioManager::Stop(const std::string& asName) {
    if (platform::AudioSource* s = Channel(Lower(asName))) s->Stop();
}

// Reaches the effect source too, unlike PauseAll, and leaves whatIsPaused as it was.
void AudioManager::StopAll() {
    for (const Source& s : {ASNormal, ASSpecial, ASEffect})
        if (s) s->Stop();
}

void AudioManager::Mute(const std::string& asName, bool mute) {
    if (platform::AudioSource* s = Channel(Lower(asName))) s->SetMute(mute);
}

// The level scales the source's own full volume: a NormalVolume of 0.5 with a level of 0.5 sets
// 0.25. Nothing is clamped here, so the caller keeps the level in range.
void AudioManager::SetVolume(const std::string& asName, float level) {
    const std::string key = Lower(asName);
    if (key == "normal" || key == "all")
        if (ASNormal) ASNormal->SetVolume(NormalVolume * level);
    if (key == "special" || key == "all")
        if (ASSpecial) ASSpecial->SetVolume(SpecialVolume * level);
    // Effects follow only their own name, so changing "all" leaves them as they are.
    if (key == "effect")
        if (ASEffect) ASEffect->SetVolume(EffectVolume * level);
}

bool AudioManager::IsPlaying(const std::string& asName) {
    const std::string key = Lower(asName);
    // "all" is refused here as well, since the answer concerns a single source. A valid name whose
    // source is unset gives false without an error line.
    if (key != "normal" && key != "special" && key != "effect") {
        platform::Log::Error("VURKOO!!! You fucked it up");
        return false;
    }
    platform::AudioSource* s = Channel(key);
    return s && s->isPlaying();
}

// At 44100 samples per second, a cut from 1.5 s to 2.0 s takes 22050 samples starting at sample
// 66150.
AudioManager::Clip AudioManager::MakeSubclip(const Clip& clip, float start, float stop) {
    if (!clip) {
        platform::Log::Error("AudioManager: MakeSubclip has no clip");
        return nullptr;
    }
    const int f = clip->frequency();
    // Both figures stay floats until they have passed the check below. Its negated comparisons
    // also reject NaN, which a plain "less than" test would let through.
    const float count = (stop - start) * float(f);
    const float from = float(f) * start;
    // An empty or reversed cut, or one outside the clip, has no samples to take (and a huge float
    // must not reach an int conversion).
    if (!(count >= 1) || !(from >= 0) || from > float(clip->samples()) || count > float(1 << 28)) {
        platform::Log::Error("AudioManager: MakeSubclip of " + clip->name() + " from " +
                             std::to_string(start) + " s to " + std::to_string(stop) +
                             " s is outside the clip");
        return nullptr;
    }
    // The conversions drop fractions, so a count of 10.9 takes 10 samples.
    const int n = int(count);
    const int offset = int(from);
    Clip sub = platform::AudioClip::Create(clip->name() + "-sub", n, 1, f);
    if (!sub) return nullptr;
    // Zero-filled, so any sample that GetData leaves unwritten is silent.
    std::vector<float> buffer(size_t(n), 0.0f);
    clip->GetData(buffer, offset);
    sub->SetData(buffer, 0);
    return sub;
}

AudioManager::SourceState AudioManager::State(const std::string& channel) const {
    SourceState st;
    const std::string key = Lower(channel);
    platform::AudioSource* s = Channel(key);
    // An unknown name and an unset source both give the default state.
    if (!s) return st;
    // The recorded name is shown only while the source holds a clip. It is empty for a clip that
    // did not come through Assign.
    if (s->clip()) st.clip = key == "normal" ? normalField_ : key == "special" ? specialField_ : effectField_;
    st.playing = s->isPlaying();
    st.paused = s->isPaused();
    st.pitch = s->pitch();
    st.mute = s->mute();
    st.time = s->time();
    st.volume = s->volume();
    return st;
}

// The pointers lead to this component's own fields, so writing through them sets the clip, and
// they must not outlive the component.
std::vector<std::pair<const char*, AudioManager::Clip*>> AudioManager::Clips() {
    return {{"MenuSong", &MenuSong},
            {"BioSamPijanac", &BioSamPijanac},
            {"DobraGodinaSong", &DobraGodinaSong},
            {"VratiMeni200Eura", &VratiMeni200Eura},
            {"GulpoDezoriClip", &GulpoDezoriClip},
            {"SanzakSong", &SanzakSong},
            {"KoloZa100KScore", &KoloZa100KScore},
            {"HereComesTheMoney", &HereComesTheMoney},
            {"Mario", &Mario},
            {"IntroSoundEffect", &IntroSoundEffect},
            {"StartOfGameSoundEffect", &StartOfGameSoundEffect},
            {"SlotMachineStartSpinningSoundEffect", &SlotMachineStartSpinningSoundEffect},
            {"CudoNevidjenoSoundEffect", &CudoNevidjenoSoundEffect},
            {"LevelUpSoundEffect", &LevelUpSoundEffect}};
}

// As with Clips, these point at the live lists, so entries added through them are what PickFrom
// draws from.
std::vector<std::pair<const char*, AudioManager::ClipList*>> AudioManager::ClipLists() {
    return {{"GameSongs", &GameSongs},
            {"UltimateSongs", &UltimateSongs},
            {"AudiSongs", &AudiSongs},
            {"LadaSongs", &LadaSongs},
            {"PufoSongs", &PufoSongs},
            {"MasaMasaSongs", &MasaMasaSongs},
            {"CrnaDvojkaSongs", &CrnaDvojkaSongs},
            {"Psovke", &Psovke},
            {"Lisanor", &Lisanor},
            {"VoziMeNaPale", &VoziMeNaPale},
            {"Korida", &Korida},
            {"GulpoBMW", &GulpoBMW},
            {"SlotMachineWinningSoundEffects", &SlotMachineWinningSoundEffects},
            {"SlotMachineLosingSoundEffects", &SlotMachineLosingSoundEffects},
            {"MoneySoundEffects", &MoneySoundEffects}};
}

}  // namespace gulpo
