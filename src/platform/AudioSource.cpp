/*
 * Plays one clip at a time through one OpenAL source. The constructor claims the source and
 * registers it with the mixer; Detach gives both back and leaves the object silent, with audio_
 * null. That pointer is the shared switch: id_ counts only while it is set, and the setters store
 * their values either way. SetClip chooses the sound, Play binds its buffer and starts it.
 */
#include "platform/AudioSource.hpp"


#include <algorithm>
#include <cmath>

#include "platform/Audio.hpp"
#include "platform/Log.hpp"
#include "platform/audio/OpenAL.hpp"

namespace platform {

AudioSource::AudioSource(Audio* audio) {
    if (!audio || !audio->isOpen()) return;
    ALuint id = 0;
    // Clears an older error, so that the check below judges alGenSources alone.
    alGetError();
    alGenSources(1, &id);
    if (alGetError() != AL_NO_ERROR) {
        Log::Error("AudioSource: the mixer has no room for another source; it stays silent");
        return;
    }
    audio_ = audio;
    id_ = id;
    audio_->Register(this);
    // Sound is not placed in space: no distance fading, no panning.
    alSourcei(id_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(id_, AL_POSITION, 0, 0, 0);
    alSourcef(id_, AL_ROLLOFF_FACTOR, 0);
    alSourcef(id_, AL_PITCH, pitch_);
    alSourcei(id_, AL_LOOPING, loop_ ? AL_TRUE : AL_FALSE);
    ApplyGain();
}

// Detach runs before clip_ is destroyed, so the buffer is unbound first.
AudioSource::~AudioSource() {
    Detach();
}

void AudioSource::Detach() {
    if (!audio_) return;
    ALuint id = id_;
    alSourceStop(id);
    alSourcei(id, AL_BUFFER, 0);
    alDeleteSources(1, &id);
    audio_->Unregister(this);
    audio_ = nullptr;
    id_ = 0;
}

int AudioSource::State() const {
    if (!audio_) return AL_STOPPED;
    ALint state = AL_STOPPED;
    alGetSourcei(id_, AL_SOURCE_STATE, &state);
    return state;
}

void AudioSource::SetClip(ClipRef clip) {
    if (clip == clip_) return;
    if (audio_) {
        // The old clip's buffer must be let go before the clip may be freed.
        alSourceStop(id_);
        alSourcei(id_, AL_BUFFER, 0);
    }
    clip_ = std::move(clip);
}

void AudioSource::Play() {
    if (!audio_) return;
    // OpenAL refuses a new buffer on a source that is playing or paused; the stop also makes Play
    // restart from the beginning.
    alSourceStop(id_);
    if (!clip_) return;
    // Bound here, not in SetClip, so a clip changed with SetData plays its new samples.
    unsigned buffer = clip_->Buffer(*audio_);
    if (!buffer) return;
    ALint bound = 0;
    alGetSourcei(id_, AL_BUFFER, &bound);
    if (ALuint(bound) != buffer) alSourcei(id_, AL_BUFFER, ALint(buffer));
    alSourcePlay(id_);
}

void AudioSource::Stop() {
    if (audio_) alSourceStop(id_);
}

void AudioSource::Pause() {
    if (audio_ && State() == AL_PLAYING) alSourcePause(id_);
}

// Only a paused source is resumed: alSourcePlay on one already playing would start it over.
void AudioSource::UnPause() {
    if (audio_ && State() == AL_PAUSED) alSourcePlay(id_);
}

bool AudioSource::isPlaying() const {
    return State() == AL_PLAYING;
}

bool AudioSource::isPaused() const {
    return State() == AL_PAUSED;
}

float AudioSource::time() const {
    if (!audio_) return 0;
    ALfloat seconds = 0;
    alGetSourcef(id_, AL_SEC_OFFSET, &seconds);
    return seconds;
}

void AudioSource::ApplyGain() {
    // Muting leaves volume_ alone: at 0.4 the gain goes to 0 and returns to 0.4 on unmuting.
    if (audio_) alSourcef(id_, AL_GAIN, mute_ ? 0.0f : volume_);
}

void AudioSource::SetMute(bool mute) {
    mute_ = mute;
    ApplyGain();
}

void AudioSource::SetVolume(float volume) {
    // std::clamp would let NaN through, so NaN is turned into 0 first.
    volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    ApplyGain();
}

void AudioSource::SetPitch(float pitch) {
    float clamped = std::isnan(pitch) ? 1.0f : std::clamp(pitch, kMinPitch, kMaxPitch);
    // NaN differs even from itself, so it is logged too; later bad values are corrected without a
    // line.
    if (clamped != pitch && !pitchWarned_) {
        pitchWarned_ = true;
        Log::Error("AudioSource: pitch " + std::to_string(pitch) + " is outside the mixer's range, using " +
                   std::to_string(clamped));
    }
    pitch_ = clamped;
    if (audio_) alSourcef(id_, AL_PITCH, pitch_);
}

void AudioSource::SetLoop(bool loop) {
    loop_ = loop;
    if (audio_) alSourcei(id_, AL_LOOPING, loop_ ? AL_TRUE : AL_FALSE);
}

}  // namespace platform
