#include "platform/audio/AudioSource.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "platform/audio/Audio.hpp"
#include "platform/audio/StreamDecoder.hpp"
#include "platform/audio/internal/OpenAL.hpp"
#include "platform/core/Log.hpp"

namespace platform {

namespace {
// Four buffers of 16384 samples: about 1.5 s queued ahead at 44100 Hz, so a slow frame of the
// game loop does not let the song run dry.
constexpr int kStreamBuffers = 4;
constexpr int kStreamChunk = 16384;
}  // namespace

struct AudioSource::Stream {
    StreamDecoder decoder;
    StreamDecoder::Block block;  // the one being copied into buffers
    size_t at = 0;               // next sample of block.pcm
    bool haveBlock = false;      // false once its samples and its mark are used
    ALuint buffers[kStreamBuffers] = {};
    bool haveBuffers = false;
    int channels = 1;
    int frequency = Audio::kFrequency;
    int64_t total = 0;               // samples per channel of the whole clip
    std::deque<int> queued;          // samples per channel in each queued buffer, oldest first
    std::vector<ALuint> spare;       // buffers played and not needed again
    int64_t consumed = 0;            // samples per channel played and taken back
    bool ended = false;              // the file has nothing more to give
    bool wanted = false;             // playing as the game sees it: not paused, not stopped
    bool paused = false;
    std::vector<int16_t> pcm;
};

AudioSource::AudioSource(Audio* audio) {
    if (!audio || !audio->isOpen()) return;
    ALuint id = 0;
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

AudioSource::~AudioSource() {
    Detach();
}

void AudioSource::Detach() {
    if (!audio_) return;
    EndStream();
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
        EndStream();
        alSourceStop(id_);
        alSourcei(id_, AL_BUFFER, 0);
    }
    clip_ = std::move(clip);
}

void AudioSource::EndStream() {
    if (!stream_) return;
    if (audio_) {
        alSourceStop(id_);
        alSourcei(id_, AL_BUFFER, 0);  // takes back every queued buffer
        if (stream_->haveBuffers) alDeleteBuffers(kStreamBuffers, stream_->buffers);
        alSourcei(id_, AL_LOOPING, loop_ ? AL_TRUE : AL_FALSE);
    }
    stream_.reset();
}

bool AudioSource::StartStream() {
    auto s = std::make_unique<Stream>();
    if (!s->decoder.Open(clip_->path_, clip_->channels(), audio_->streamWorker())) {
        Log::Error("AudioSource: cannot stream " + clip_->path_ + "; the clip " + clip_->name() +
                   " is decoded whole instead");
        return false;
    }
    s->channels = clip_->channels();
    s->frequency = clip_->frequency();
    s->total = clip_->samples();
    s->pcm.resize(size_t(kStreamChunk) * size_t(s->channels));
    alGetError();
    alGenBuffers(kStreamBuffers, s->buffers);
    if (alGetError() != AL_NO_ERROR) {
        Log::Error("AudioSource: the mixer has no room for the buffers of " + clip_->name());
        return false;
    }
    s->haveBuffers = true;
    alSourcei(id_, AL_BUFFER, 0);
    // The stream loops by reading the file again from its start.
    alSourcei(id_, AL_LOOPING, AL_FALSE);
    stream_ = std::move(s);
    // One buffer now, the others over the next mixes (Refill), so the start waits for one chunk.
    for (int i = kStreamBuffers - 1; i > 0; --i) stream_->spare.push_back(stream_->buffers[i]);
    if (!FillStreamBuffer(stream_->buffers[0])) stream_->spare.push_back(stream_->buffers[0]);
    if (stream_->queued.empty()) {
        EndStream();
        return true;  // an empty file plays as silence, as a decoded one would
    }
    stream_->wanted = true;
    alSourcePlay(id_);
    return true;
}

// Queues the next chunk of the song in the buffer; false when there is nothing more. The samples
// come decoded from the decoder; whether the end leads back to the start is decided here, when
// the chunk is needed, as the source loops at that moment.
bool AudioSource::FillStreamBuffer(unsigned buffer) {
    Stream& s = *stream_;
    if (s.ended) return false;
    const size_t room = s.pcm.size();
    size_t done = 0;
    bool seekedEmpty = false;
    while (done < room) {
        if (!s.haveBlock) {
            if (!s.decoder.Take(s.block)) {
                s.ended = true;
                break;
            }
            s.at = 0;
            s.haveBlock = true;
        }
        const size_t n = std::min(room - done, s.block.pcm.size() - s.at);
        if (n > 0) {
            std::copy_n(s.block.pcm.begin() + ptrdiff_t(s.at), n, s.pcm.begin() + ptrdiff_t(done));
            s.at += n;
            done += n;
            seekedEmpty = false;
            continue;
        }
        s.haveBlock = false;
        if (s.block.mark == StreamDecoder::Mark::kNone) continue;
        if (s.block.mark == StreamDecoder::Mark::kDamaged)
            Log::Error("AudioSource: damaged data while streaming " + clip_->name());
        // A file that gives nothing right after going back to its start would loop for ever.
        if (!loop_ || seekedEmpty) {
            s.ended = true;
            break;
        }
        seekedEmpty = true;
    }
    const int frames = int(done / size_t(s.channels));
    if (frames <= 0) return false;
    alBufferData(buffer, s.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, s.pcm.data(),
                 ALsizei(size_t(frames) * size_t(s.channels) * sizeof(int16_t)), s.frequency);
    ALuint b = buffer;
    alSourceQueueBuffers(id_, 1, &b);
    s.queued.push_back(frames);
    return true;
}

// Takes the block after the end, if the file has one: the start again.
bool AudioSource::ResumeAfterEnd() {
    Stream& s = *stream_;
    if (s.haveBlock) return true;
    if (!s.decoder.Take(s.block)) return false;
    s.at = 0;
    s.haveBlock = true;
    return true;
}

void AudioSource::Refill(float seconds) {
    if (!stream_ || !audio_) return;
    Stream& s = *stream_;
    ALint processed = 0;
    alGetSourcei(id_, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && !s.queued.empty(); --processed) {
        ALuint b = 0;
        alSourceUnqueueBuffers(id_, 1, &b);
        s.consumed += s.queued.front();
        s.queued.pop_front();
        if (!FillStreamBuffer(b)) s.spare.push_back(b);
    }
    // The buffers left after the start: one per mix, and more while the coming mix could reach
    // the end of what is queued. Counted in samples only, so the queue never hangs on timing.
    if (!s.ended && !s.spare.empty()) {
        ALint offset = 0;
        alGetSourcei(id_, AL_SAMPLE_OFFSET, &offset);
        int64_t ahead = -int64_t(offset);
        for (int frames : s.queued) ahead += frames;
        const double rate = double(pitch_) * double(s.frequency) / double(Audio::kFrequency);
        const auto need = int64_t(std::ceil((std::max(0.0f, seconds) * Audio::kFrequency + 2) * rate)) + 256;
        bool first = true;
        while (!s.ended && !s.spare.empty() && (first || ahead < need) && FillStreamBuffer(s.spare.back())) {
            ahead += s.queued.back();
            s.spare.pop_back();
            first = false;
        }
    }
    // Looping was switched on after the file ran out: the spare buffers carry on from its start.
    if (loop_ && s.ended && s.wanted && !s.spare.empty() && ResumeAfterEnd()) {
        s.ended = false;
        while (!s.spare.empty() && FillStreamBuffer(s.spare.back())) s.spare.pop_back();
    }
    if (!s.wanted) return;
    if (s.queued.empty()) {
        s.wanted = false;  // the song has ended
        return;
    }
    // A real device may play faster than the frames refill; a source that ran dry goes on.
    if (State() == AL_STOPPED) alSourcePlay(id_);
}

bool AudioSource::streamDecodedAhead() const {
    return !stream_ || stream_->decoder.ahead();
}

void AudioSource::Play() {
    if (!audio_) return;
    alSourceStop(id_);
    EndStream();
    if (!clip_) return;
    if (clip_->streamed() && StartStream()) return;
    EndStream();
    // Bound here, not in SetClip, so a clip changed with SetData plays its new samples.
    unsigned buffer = clip_->Buffer(*audio_);
    if (!buffer) return;
    ALint bound = 0;
    alGetSourcei(id_, AL_BUFFER, &bound);
    if (ALuint(bound) != buffer) alSourcei(id_, AL_BUFFER, ALint(buffer));
    alSourcePlay(id_);
}

void AudioSource::Stop() {
    if (!audio_) return;
    alSourceStop(id_);
    EndStream();
}

void AudioSource::Pause() {
    if (stream_) {
        if (!isPlaying()) return;
        alSourcePause(id_);  // a source that ran dry is stopped and stays so
        stream_->wanted = false;
        stream_->paused = true;
        return;
    }
    if (audio_ && State() == AL_PLAYING) alSourcePause(id_);
}

void AudioSource::UnPause() {
    if (stream_) {
        if (!stream_->paused) return;
        stream_->paused = false;
        stream_->wanted = true;
        alSourcePlay(id_);
        return;
    }
    if (audio_ && State() == AL_PAUSED) alSourcePlay(id_);
}

bool AudioSource::isPlaying() const {
    // A stream that ran dry on a real device is still playing; one whose file has ended is not.
    if (stream_) return stream_->wanted && (State() == AL_PLAYING || !stream_->ended);
    return State() == AL_PLAYING;
}

bool AudioSource::isPaused() const {
    if (stream_) return stream_->paused;
    return State() == AL_PAUSED;
}

float AudioSource::time() const {
    if (!audio_) return 0;
    if (stream_) {
        if (!isPlaying() && !isPaused()) return 0;
        ALint offset = 0;
        alGetSourcei(id_, AL_SAMPLE_OFFSET, &offset);
        int64_t at = stream_->consumed + offset;
        if (stream_->total > 0) at %= stream_->total;
        return float(double(at) / double(stream_->frequency));
    }
    ALfloat seconds = 0;
    alGetSourcef(id_, AL_SEC_OFFSET, &seconds);
    return seconds;
}

void AudioSource::ApplyGain() {
    if (audio_) alSourcef(id_, AL_GAIN, mute_ ? 0.0f : volume_);
}

void AudioSource::SetMute(bool mute) {
    mute_ = mute;
    ApplyGain();
}

void AudioSource::SetVolume(float volume) {
    volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    ApplyGain();
}

void AudioSource::SetPitch(float pitch) {
    float clamped = std::isnan(pitch) ? 1.0f : std::clamp(pitch, kMinPitch, kMaxPitch);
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
    // A stream loops by reading its file again; the mixer's own looping would repeat one buffer.
    if (audio_ && !stream_) alSourcei(id_, AL_LOOPING, loop_ ? AL_TRUE : AL_FALSE);
}

}  // namespace platform
