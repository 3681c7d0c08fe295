#pragma once

#include <memory>

#include "platform/audio/AudioClip.hpp"

namespace platform {

class Audio;

// One OpenAL source: a clip, play state, position, pitch, gain and looping. Not a scene component:
// it has no per-frame work (the mixer moves it) and must not be deep-copied with its object, so
// the component that uses it owns it. Made without an open mixer it keeps its settings but stays
// silent and never plays.
class AudioSource {
  public:
    // The mixer's valid pitch range: OpenAL takes pitch > 0, OpenAL Soft steps at most 255 times.
    static constexpr float kMinPitch = 0.001f;
    static constexpr float kMaxPitch = 255.0f;

    explicit AudioSource(Audio* audio = nullptr);
    ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    // A different clip stops the source; it starts with the next Play().
    void SetClip(ClipRef clip);
    const ClipRef& clip() const { return clip_; }

    // From the start, also when paused or already playing.
    void Play();
    void Stop();
    // Keeps the position; only a playing source pauses.
    void Pause();
    // Continues from the paused position; a source that is not paused is left alone.
    void UnPause();

    // False while paused or stopped.
    bool isPlaying() const;
    bool isPaused() const;
    // Playback position in seconds of the clip (0 when stopped).
    float time() const;

    // Gain 0 while muted; the clip keeps playing.
    void SetMute(bool mute);
    bool mute() const { return mute_; }
    // Clamped to kMinPitch..kMaxPitch, with one error line per source the first time.
    void SetPitch(float pitch);
    float pitch() const { return pitch_; }
    void SetLoop(bool loop);
    bool loop() const { return loop_; }
    // 0..1.
    void SetVolume(float volume);
    float volume() const { return volume_; }

  private:
    friend class Audio;
    void Detach();
    // A streamed clip, before a mix of that many seconds: fills the buffers the mixer has played
    // and restarts a source that ran dry.
    void Refill(float seconds);
    bool StartStream();
    bool streamDecodedAhead() const;
    void EndStream();
    bool FillStreamBuffer(unsigned buffer);
    bool ResumeAfterEnd();
    int State() const;
    void ApplyGain();

    Audio* audio_ = nullptr;
    unsigned id_ = 0;
    ClipRef clip_;
    struct Stream;
    std::unique_ptr<Stream> stream_;
    bool mute_ = false;
    bool loop_ = false;
    bool pitchWarned_ = false;
    float pitch_ = 1;
    float volume_ = 1;
};

}  // namespace platform
