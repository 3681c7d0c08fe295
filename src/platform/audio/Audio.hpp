#pragma once

#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/Limiter.hpp"
#include "platform/core/Scene.hpp"

namespace platform {

class AudioClip;
class AudioSource;

// The sound device and its mixer, on OpenAL Soft. Either a real output device, or the loopback
// device, which needs no hardware and mixes only when asked: the frame clock advances it, so
// source state, position and pitch behave the same on every run and the mix can be read back.
// One may be open at a time (OpenAL's current context is process-wide).
// Every mix the engine makes passes the master bus's Limiter: the loopback's blocks (and so the
// recording), and on the desktop the sound card's, which the loopback device renders in SDL's
// audio callback. Only where there is no loopback device (the browser) does OpenAL mix to the
// output itself, with the browser's compressor set as a limiter after it.
class Audio : public FrameSystem {
  public:
    static constexpr int kFrequency = 44100;
    static constexpr int kChannels = 2;

    Audio() = default;
    ~Audio() override;
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Headless runs and tests: the loopback device, 44100 Hz stereo.
    bool OpenLoopback();
    // Window mode: the default output device; with none, the loopback device and one info line.
    bool OpenDefault();
    // Stops every source and frees the mixer's buffers; sources and clips stay usable, silently.
    void Close();

    bool isOpen() const { return context_ != nullptr; }
    bool isLoopback() const { return loopback_; }
    // The sound card is fed through the master bus's limiter (the desktop), not by OpenAL itself.
    bool isLimitedDevice() const { return sdlDevice_ != 0; }
    // The open mixer, or null.
    static Audio* Current() { return current_; }

    // Refills the streamed sources' buffers; then, loopback only, mixes that much time (the
    // fraction of a sample carries over to the next call). A real device mixes on its own.
    void Advance(float seconds);
    // Step 1 of every frame: one unscaled frame, so a paused game (time scale 0) keeps its music.
    void OnInput() override { Advance(Scene::kFrameTime); }

    // The block the last Advance mixed: interleaved stereo floats.
    const std::vector<float>& LastMix() const { return lastMix_; }
    // The master bus's limiter (its gain figures tell whether it had to act).
    const Limiter& limiter() const { return limiter_; }
    // Samples per channel mixed since the device was opened.
    uint64_t mixedSamples() const { return mixedSamples_; }

    // Loopback: from now on every mixed block is also written to a 32-bit float WAV file.
    bool StartCapture(const std::string& path);
    // Completes the file; false (and an error line) when it could not all be written.
    bool StopCapture();
    bool capturing() const { return capture_.is_open(); }

    // Streamed songs decode ahead on a worker thread each (the default where there are threads);
    // off, they decode on the main thread when the mix needs them. The mix is the same either way.
    void SetStreamWorker(bool on) { streamWorker_ = on; }
    bool streamWorker() const { return streamWorker_; }
    // True when every streamed song has its next chunks decoded. A paced game gives the worker
    // a whole frame for that; a benchmark that runs faster than real time waits for it.
    bool StreamsDecodedAhead() const;

  private:
    friend class AudioClip;
    friend class AudioSource;
    bool Open(bool allowDevice);
    bool OpenLoopbackContext(bool floatOnly);
    bool StartCardThroughLimiter();
    static void CardCallback(void* self, unsigned char* stream, int bytes);
    void RenderLimited(float* out, int samples);
    void Register(AudioSource* source) { sources_.push_back(source); }
    void Unregister(AudioSource* source);
    // Clips may make their buffers on a worker thread (AudioClip::Prepare).
    void RegisterBuffer(const AudioClip* clip) {
        std::lock_guard lock(buffersMutex_);
        buffered_.push_back(clip);
    }
    void UnregisterBuffer(const AudioClip* clip);
    void Retire(unsigned buffer) {
        std::lock_guard lock(buffersMutex_);
        retired_.push_back(buffer);
    }

    static Audio* current_;
    void* device_ = nullptr;   // ALCdevice
    void* context_ = nullptr;  // ALCcontext
    bool loopback_ = false;
    bool floatMix_ = true;
    bool streamWorker_ = true;
    double pendingSamples_ = 0;
    uint64_t mixedSamples_ = 0;
    std::vector<float> lastMix_;
    std::vector<int16_t> shortMix_;
    Limiter limiter_{kFrequency};
    uint32_t sdlDevice_ = 0;  // the sound card's device, fed by CardCallback
    std::vector<AudioSource*> sources_;
    std::vector<const AudioClip*> buffered_;
    std::vector<unsigned> retired_;
    std::mutex buffersMutex_;
    std::ofstream capture_;
    uint32_t capturedSamples_ = 0;
};

}  // namespace platform
