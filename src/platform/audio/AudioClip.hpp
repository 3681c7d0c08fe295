#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace platform {

class Audio;
class AudioClip;
using ClipRef = std::shared_ptr<AudioClip>;

// Sound in memory: interleaved samples, either 32-bit float or 16-bit integer. A clip read from a
// file decodes on first use, so start-up only reads headers; Prepare does that work ahead, on any
// thread. The mixer's buffer is made lazily. One clip may be used from two threads at once.
class AudioClip {
  public:
    enum class Format { Float, S16 };

    // A silent clip of `samples` samples per channel; null with one error line for bad sizes.
    static ClipRef Create(std::string name, int samples, int channels, int frequency,
                          Format format = Format::Float);
    // Reads an Ogg Vorbis file's header; null with one error line when it cannot be read.
    static ClipRef LoadOgg(const std::string& path, std::string name);
    // A 0.5 s silent clip named "missing", standing in for a clip that could not be loaded.
    static ClipRef Missing();

    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;
    ~AudioClip();

    const std::string& name() const { return name_; }
    int samples() const { return samples_; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    Format format() const { return format_; }
    float length() const { return frequency_ > 0 ? float(samples_) / float(frequency_) : 0.0f; }

    // Interleaved values from sample offsetSamples on; values past the end read as 0. An offset
    // outside 0..samples() logs one error line, zeroes the buffer and returns false.
    bool GetData(std::span<float> buffer, int offsetSamples) const;
    // Writes interleaved values from sample offsetSamples on; values past the end are dropped.
    bool SetData(std::span<const float> buffer, int offsetSamples);

    // Decodes the file and hands the samples to the mixer now, so the first Play costs nothing;
    // the clip's own copy of a file's samples is then let go (read again if GetData asks). Safe on
    // a worker thread; a Play meanwhile waits for it, so the result is the same either way.
    void Prepare(Audio& audio) const;
    // The same a little at a time, for a thread that must not stall: decodes up to `bytes` more
    // of the samples, and once they are all there hands them to the mixer. True when the clip is
    // ready (or has nothing to prepare: a streamed clip, a closed mixer).
    bool PrepareSome(Audio& audio, size_t bytes) const;
    // True once the mixer holds this clip's samples, or, for a streamed clip, once Prepare ran.
    bool prepared() const;
    // Clips longer than this, read from a file and not changed since, play from the file in a
    // few small buffers (AudioSource refills them before every mix) instead of decoded whole.
    static constexpr float kStreamAboveSeconds = 10;
    bool streamed() const;

  private:
    bool OffsetInside(const char* operation, int offsetSamples) const;
    friend class Audio;
    friend class AudioSource;
    AudioClip(std::string name, int samples, int channels, int frequency, Format format);
    // These expect mutex_ held.
    void Decode() const;
    // Decodes up to `bytes` more of a file's samples; true once they are all decoded.
    bool DecodeSome(size_t bytes) const;
    unsigned BufferLocked(Audio& audio) const;
    void DropBuffer() const;
    // The mixer's buffer for this clip, made (or refreshed after SetData) on demand.
    unsigned Buffer(Audio& audio) const;

    std::string name_;
    int samples_;
    int channels_;
    int frequency_;
    Format format_;
    std::string path_;  // set while a file still has to be decoded
    mutable std::vector<float> float_;
    mutable std::vector<int16_t> s16_;
    mutable bool decoded_ = true;
    // A decode under way (DecodeSome), its file open.
    struct Decoding;
    mutable std::unique_ptr<Decoding> decoding_;
    mutable unsigned buffer_ = 0;
    mutable Audio* bufferOwner_ = nullptr;
    mutable bool bufferStale_ = false;
    mutable bool streamReady_ = false;
    // SetData changed the samples: they can no longer be read again from the file.
    bool modified_ = false;
    mutable std::mutex mutex_;
};

}  // namespace platform
