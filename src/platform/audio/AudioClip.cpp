/*
 * Holds a sound's samples and turns them into a buffer the mixer can play, putting off the costly
 * steps until something needs them. LoadOgg keeps the path and the header's figures; the first
 * call that needs samples decodes the file into s16_ through DecodeSome, and BufferLocked uploads
 * them to OpenAL and registers the clip with the mixer. mutex_ guards this work and is not
 * recursive, so a method that holds it must not call streamed, prepared or Prepare. The clip's
 * lock is taken before the mixer's buffersMutex_.
 */
#include "platform/audio/AudioClip.hpp"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/audio/Audio.hpp"
#include "platform/audio/internal/OpenAL.hpp"
#include "platform/core/Log.hpp"

namespace platform {

AudioClip::AudioClip(std::string name, int samples, int channels, int frequency, Format format)
    : name_(std::move(name)),
      samples_(samples),
      channels_(channels),
      frequency_(frequency),
      format_(format) {}

struct AudioClip::Decoding {
    OggVorbis_File file;
    size_t done = 0;  // bytes of s16_ decoded
};

AudioClip::~AudioClip() {
    std::lock_guard lock(mutex_);
    // A decode left halfway still has its file open, and freeing the Decoding struct would not
    // close it.
    if (decoding_) ov_clear(&decoding_->file);
    DropBuffer();
}

ClipRef AudioClip::Create(std::string name, int samples, int channels, int frequency, Format format) {
    // The product is taken in 64 bits so it cannot overflow. The limit of 536870911 values keeps
    // even a float clip's byte count, 2147483644, within the signed 32-bit size that alBufferData
    // takes.
    if (samples <= 0 || channels < 1 || channels > 2 || frequency <= 0 ||
        int64_t(samples) * channels > std::numeric_limits<int32_t>::max() / 4) {
        Log::Error("AudioClip " + name + ": cannot make a clip of " + std::to_string(samples) + " samples, " +
                   std::to_string(channels) + " channels at " + std::to_string(frequency) + " Hz");
        return nullptr;
    }
    ClipRef clip(new AudioClip(std::move(name), samples, channels, frequency, format));
    size_t n = size_t(samples) * size_t(channels);
    if (format == Format::Float)
        clip->float_.assign(n, 0.0f);
    else
        clip->s16_.assign(n, 0);
    return clip;
}

ClipRef AudioClip::Missing() {
    return Create("missing", Audio::kFrequency / 2, 1, Audio::kFrequency);
}

ClipRef AudioClip::LoadOgg(const std::string& path, std::string name) {
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) {
        Log::Error("AudioClip: cannot read the Ogg Vorbis file " + path);
        return nullptr;
    }
    vorbis_info* info = ov_info(&vf, -1);
    ogg_int64_t total = ov_pcm_total(&vf, -1);
    // info points into vf, so its figures are copied before ov_clear frees them.
    int channels = info ? info->channels : 0;
    long rate = info ? info->rate : 0;
    ov_clear(&vf);
    if (channels < 1 || channels > 2 || rate <= 0 || total <= 0 ||
        total > std::numeric_limits<int32_t>::max() / 4) {
        Log::Error("AudioClip: unusable Ogg Vorbis file " + path + " (" + std::to_string(channels) +
                   " channels, " + std::to_string(rate) + " Hz, " + std::to_string(total) + " samples)");
        return nullptr;
    }
    ClipRef clip(new AudioClip(std::move(name), int(total), channels, int(rate), Format::S16));
    clip->path_ = path;
    clip->decoded_ = false;
    return clip;
}

void AudioClip::Decode() const {
    DecodeSome(std::numeric_limits<size_t>::max());
}

bool AudioClip::DecodeSome(size_t bytes) const {
    if (decoded_) return true;
    if (!decoding_) {
        // Starting from zeros means a file that ends early or is damaged leaves silence in the
        // part not reached.
        s16_.assign(size_t(samples_) * size_t(channels_), 0);
        auto d = std::make_unique<Decoding>();
        if (ov_fopen(path_.c_str(), &d->file) != 0) {
            // Counting as decoded lets the zeros serve as the samples, and a caller stepping
            // through PrepareSome still comes to an end.
            decoded_ = true;
            Log::Error("AudioClip " + name_ + ": cannot decode " + path_ + "; it plays as silence");
            return true;
        }
        decoding_ = std::move(d);
    }
    char* out = reinterpret_cast<char*>(s16_.data());
    size_t room = s16_.size() * sizeof(int16_t);
    size_t& done = decoding_->done;
    // Whole sample frames (a read shorter than one gives nothing); the decoder keeps what a read
    // leaves over, so the samples are the same in any steps.
    const size_t frame = size_t(channels_) * sizeof(int16_t);
    // Rounds down to whole frames but keeps at least one, so every call can progress: for stereo,
    // 10 bytes become 8 and 3 become 4.
    bytes = std::max(frame, bytes - bytes % frame);
    // Compared against the room left because done + bytes could overflow when Decode passes the
    // largest size_t.
    size_t until = bytes >= room - done ? room : done + bytes;
    bool ended = false;
    int section = 0;
    while (done < until) {
        long got = ov_read(&decoding_->file, out + done, int(std::min<size_t>(until - done, 1 << 16)), 0, 2, 1,
                           &section);
        // A hole is a gap in the stream that the decoder can read past, unlike the other errors.
        if (got == OV_HOLE) continue;
        if (got <= 0) {
            if (got < 0) Log::Error("AudioClip " + name_ + ": damaged data in " + path_);
            ended = true;
            break;
        }
        done += size_t(got);
    }
    // Stopped by the byte limit: decoding_ stays, so the next call goes on from done.
    if (!ended && done < room) return false;
    ov_clear(&decoding_->file);
    decoding_.reset();
    decoded_ = true;
    return true;
}

bool AudioClip::OffsetInside(const char* operation, int offsetSamples) const {
    if (offsetSamples >= 0 && offsetSamples <= samples_) return true;
    Log::Error("AudioClip " + name_ + ": " + operation + " offset " + std::to_string(offsetSamples) +
               " is outside 0.." + std::to_string(samples_));
    return false;
}

bool AudioClip::GetData(std::span<float> buffer, int offsetSamples) const {
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    if (!OffsetInside("GetData", offsetSamples)) return false;
    std::lock_guard lock(mutex_);
    Decode();
    size_t first = size_t(offsetSamples) * size_t(channels_);
    size_t total = size_t(samples_) * size_t(channels_);
    // Counts single values, not frames: in a stereo clip of 100 samples, offset 90 gives first 180
    // and at most 20 values. An offset equal to samples_ is valid and copies none.
    size_t n = std::min(buffer.size(), total - first);
    if (format_ == Format::Float)
        std::copy_n(float_.begin() + ptrdiff_t(first), n, buffer.begin());
    else
        for (size_t i = 0; i < n; ++i) buffer[i] = float(s16_[first + i]) / 32768.0f;
    return true;
}

bool AudioClip::SetData(std::span<const float> buffer, int offsetSamples) {
    if (!OffsetInside("SetData", offsetSamples)) return false;
    std::lock_guard lock(mutex_);
    // The file must be decoded before the write; a later decode would refill s16_ and lose the new
    // values.
    Decode();
    modified_ = true;
    size_t first = size_t(offsetSamples) * size_t(channels_);
    size_t total = size_t(samples_) * size_t(channels_);
    size_t n = std::min(buffer.size(), total - first);
    if (format_ == Format::Float) {
        std::copy_n(buffer.begin(), n, float_.begin() + ptrdiff_t(first));
    } else {
        for (size_t i = 0; i < n; ++i) {
            // Without the clamp, loud input would overflow 16 bits. 1.0 is stored as 32767, which
            // GetData returns as about 0.99997.
            float v = std::clamp(buffer[i], -1.0f, 1.0f) * 32767.0f;
            s16_[first + i] = int16_t(std::lround(v));
        }
    }
    bufferStale_ = true;
    return true;
}

unsigned AudioClip::Buffer(Audio& audio) const {
    std::lock_guard lock(mutex_);
    return BufferLocked(audio);
}

bool AudioClip::streamed() const {
    std::lock_guard lock(mutex_);
    // At 44100 Hz a clip of exactly 441000 samples is still decoded whole; one more sample makes
    // it streamed.
    return !path_.empty() && !modified_ && float(samples_) > kStreamAboveSeconds * float(frequency_);
}

void AudioClip::Prepare(Audio& audio) const {
    if (streamed()) {
        // Nothing to decode ahead: the source reads the file as it plays.
        std::lock_guard lock(mutex_);
        streamReady_ = true;
        return;
    }
    std::lock_guard lock(mutex_);
    if (!audio.isOpen() || !BufferLocked(audio)) return;
    // The mixer keeps its own copy; a file's samples can be decoded again if they are asked for.
    if (!path_.empty() && !modified_ && decoded_) {
        // Clearing decoded_ makes a later GetData read the file again. The swap releases the
        // memory, which clear() would keep reserved.
        decoded_ = false;
        std::vector<int16_t>().swap(s16_);
    }
}

// Call until it returns true, then stop: the samples may have been let go by then, and another
// call would begin decoding again. Three seconds of 44100 Hz mono are 264600 bytes, so steps of
// 65536 return false four times and finish on the fifth.
bool AudioClip::PrepareSome(Audio& audio, size_t bytes) const {
    if (!audio.isOpen() || streamed()) {
        Prepare(audio);
        return true;
    }
    {
        std::lock_guard lock(mutex_);
        if (!DecodeSome(bytes)) return false;
    }
    Prepare(audio);
    return true;
}

bool AudioClip::prepared() const {
    std::lock_guard lock(mutex_);
    // After SetData a streamed clip no longer plays from its file, so streamReady_ stops counting.
    return (buffer_ != 0 && !bufferStale_) || (streamReady_ && !modified_);
}

unsigned AudioClip::BufferLocked(Audio& audio) const {
    if (buffer_ && bufferOwner_ == &audio && !bufferStale_) return buffer_;
    Decode();
    if (buffer_ && bufferOwner_ == &audio) {
        // A buffer a source still holds cannot be refilled: give the clip a fresh one.
        ALuint old = buffer_;
        // Clears any earlier error, so the check below reports on the delete alone. A buffer still
        // in use goes to the retired list, which Audio::Close frees.
        alGetError();
        alDeleteBuffers(1, &old);
        if (alGetError() != AL_NO_ERROR) audio.Retire(old);
        audio.UnregisterBuffer(this);
        buffer_ = 0;
    }
    // Does nothing if the buffer was just replaced above; it handles one left from a different
    // mixer.
    DropBuffer();
    ALuint id = 0;
    alGetError();
    alGenBuffers(1, &id);
    if (alGetError() != AL_NO_ERROR) {
        Log::Error("AudioClip " + name_ + ": the mixer has no room for another buffer");
        return 0;
    }
    bool stereo = channels_ == 2;
    if (format_ == Format::Float)
        alBufferData(id, stereo ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_MONO_FLOAT32, float_.data(),
                     ALsizei(float_.size() * sizeof(float)), frequency_);
    else
        alBufferData(id, stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, s16_.data(),
                     ALsizei(s16_.size() * sizeof(int16_t)), frequency_);
    if (alGetError() != AL_NO_ERROR) {
        Log::Error("AudioClip " + name_ + ": the mixer refused its samples");
        alDeleteBuffers(1, &id);
        return 0;
    }
    // Recorded only after the upload succeeded, so a failure leaves buffer_ at 0 and the next
    // request tries again.
    buffer_ = id;
    bufferOwner_ = &audio;
    bufferStale_ = false;
    audio.RegisterBuffer(this);
    return buffer_;
}

void AudioClip::DropBuffer() const {
    if (!buffer_) return;
    // Only the mixer that made the buffer may free it, and only while it is open.
    if (bufferOwner_ && bufferOwner_ == Audio::Current()) {
        ALuint id = buffer_;
        alDeleteBuffers(1, &id);
        bufferOwner_->UnregisterBuffer(this);
    }
    // With the owner no longer current, the number is simply forgotten, since it could name
    // another clip's buffer in a newer mixer.
    buffer_ = 0;
    bufferOwner_ = nullptr;
}

}  // namespace platform
