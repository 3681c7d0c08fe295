#include "platform/audio/Audio.hpp"


#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>

#include "platform/audio/AudioClip.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/audio/internal/OpenAL.hpp"
#include "platform/core/Log.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <SDL.h>
#endif

namespace platform {

Audio* Audio::current_ = nullptr;

namespace {
bool g_alcUsed = false;

void PutU16(std::ofstream& f, uint16_t v) {
    char b[2] = {char(v & 0xff), char(v >> 8)};
    f.write(b, 2);
}
void PutU32(std::ofstream& f, uint32_t v) {
    char b[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
    f.write(b, 4);
}
// 32-bit float WAV: RIFF, fmt (18 bytes), fact, data.
constexpr uint32_t kWavHeader = 58;
void WriteWavHeader(std::ofstream& f, uint32_t samples) {
    uint32_t data = samples * Audio::kChannels * 4;
    f.write("RIFF", 4);
    PutU32(f, kWavHeader - 8 + data);
    f.write("WAVEfmt ", 8);
    PutU32(f, 18);
    PutU16(f, 3);
    PutU16(f, Audio::kChannels);
    PutU32(f, Audio::kFrequency);
    PutU32(f, Audio::kFrequency * Audio::kChannels * 4);
    PutU16(f, Audio::kChannels * 4);
    PutU16(f, 32);
    PutU16(f, 0);
    f.write("fact", 4);
    PutU32(f, 4);
    PutU32(f, samples);
    f.write("data", 4);
    PutU32(f, data);
}
}  // namespace

Audio::~Audio() {
    Close();
}

bool Audio::OpenLoopback() {
    return Open(false);
}

bool Audio::OpenDefault() {
    return Open(true);
}

bool Audio::Open(bool allowDevice) {
    if (isOpen()) return true;
    if (current_) {
        Log::Error("Audio: another mixer is already open");
        return false;
    }
    // OpenAL Soft picks its backends at the first ALC call; a loopback-only process needs none, and
    // probing them costs time and prints to stderr. A value the user set is kept.
    if (!g_alcUsed && !allowDevice) setenv("ALSOFT_DRIVERS", "null", 0);
    g_alcUsed = true;
    pendingSamples_ = 0;
    mixedSamples_ = 0;
    lastMix_.clear();
    limiter_.Reset();

    // The desktop: OpenAL renders into SDL's sound card callback, through the limiter.
    if (allowDevice && StartCardThroughLimiter()) return true;

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    if (allowDevice) {
        device = alcOpenDevice(nullptr);
        if (device) {
#if GULPO_AL_LOOPBACK
            // Only when SDL has no sound card: OpenAL Soft's own output limiter is the best left.
            ALCint attrs[] = {ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, 0};
            context = alcCreateContext(device, attrs);
#else
            context = alcCreateContext(device, nullptr);
#endif
            if (!context) {
                alcCloseDevice(device);
                device = nullptr;
            }
        }
        if (!device) Log::Info("Audio: no sound device; mixing on the loopback device, frame by frame");
    }
    if (!device) return OpenLoopbackContext(false);
    alcMakeContextCurrent(context);
    device_ = device;
    context_ = context;
    current_ = this;
    loopback_ = false;
#ifdef __EMSCRIPTEN__
    // The browser mixes the sources itself: its compressor, set as a limiter (hard ratio, fast
    // attack, its own look-ahead), goes between OpenAL's master gain and the speakers. The node
    // adds make-up gain for its curve; the gain after it takes that back, so quiet sound is as it was.
    EM_ASM({
        var c = AL.currentCtx;
        if (!c || !c.audioCtx.createDynamicsCompressor) return;
        var ac = c.audioCtx;
        var limit = ac.createDynamicsCompressor();
        limit.threshold.value = $0;
        limit.knee.value = 1;
        limit.ratio.value = 20;
        limit.attack.value = 0.001;
        limit.release.value = $1;
        var back = ac.createGain();
        back.gain.value = Math.pow(10, 0.6 * ($0 - $0 / 20) / 20);
        c.gain.disconnect();
        c.gain.connect(limit);
        limit.connect(back);
        back.connect(ac.destination);
    }, double(Limiter::kCeilingDb) - 0.5, double(Limiter::kReleaseSeconds));
#endif
    return true;
}

// The loopback device and its context, made current; floatOnly refuses a 16-bit mix.
bool Audio::OpenLoopbackContext(bool floatOnly) {
#if GULPO_AL_LOOPBACK
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        Log::Error("Audio: OpenAL has no loopback device; the game is silent");
        return false;
    }
    auto* device = alcLoopbackOpenDeviceSOFT(nullptr);
    if (!device) {
        Log::Error("Audio: cannot open the loopback device; the game is silent");
        return false;
    }
    floatMix_ = alcIsRenderFormatSupportedSOFT(device, kFrequency, ALC_STEREO_SOFT, ALC_FLOAT_SOFT);
    if (floatOnly && !floatMix_) {
        alcCloseDevice(device);
        return false;
    }
    ALCint attrs[] = {ALC_FREQUENCY,
                      kFrequency,
                      ALC_FORMAT_CHANNELS_SOFT,
                      ALC_STEREO_SOFT,
                      ALC_FORMAT_TYPE_SOFT,
                      floatMix_ ? ALC_FLOAT_SOFT : ALC_SHORT_SOFT,
                      ALC_HRTF_SOFT,
                      ALC_FALSE,
                      // The master bus's limiter is ours; OpenAL's would act first, at full scale.
                      ALC_OUTPUT_LIMITER_SOFT,
                      ALC_FALSE,
                      0};
    auto* context = alcCreateContext(device, attrs);
    if (!context) {
        Log::Error("Audio: the loopback device refused 44100 Hz stereo; the game is silent");
        alcCloseDevice(device);
        return false;
    }
    alcMakeContextCurrent(context);
    device_ = device;
    context_ = context;
    current_ = this;
    loopback_ = true;
    return true;
#else
    (void)floatOnly;
    Log::Error("Audio: OpenAL has no loopback device; the game is silent");
    return false;
#endif
}

bool Audio::StartCardThroughLimiter() {
#if GULPO_AL_LOOPBACK && !defined(__EMSCRIPTEN__)
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = kFrequency;
    want.format = AUDIO_F32SYS;
    want.channels = kChannels;
    want.samples = 1024;  // 23 ms a block
    want.callback = &Audio::CardCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // SDL converts to whatever the card takes; the mix stays 44100 Hz stereo float.
    const SDL_AudioDeviceID card = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (card == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    setenv("ALSOFT_DRIVERS", "null", 0);
    if (!OpenLoopbackContext(true)) {
        SDL_CloseAudioDevice(card);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    loopback_ = false;
    sdlDevice_ = card;
    SDL_PauseAudioDevice(card, 0);
    return true;
#else
    return false;
#endif
}

// SDL's audio thread. OpenAL Soft takes its own lock around a render, as it does for a card.
void Audio::CardCallback(void* self, unsigned char* stream, int bytes) {
    auto* audio = static_cast<Audio*>(self);
    audio->RenderLimited(reinterpret_cast<float*>(stream), bytes / int(sizeof(float) * kChannels));
}

void Audio::RenderLimited(float* out, int samples) {
    if (samples <= 0) return;
#if GULPO_AL_LOOPBACK
    auto* device = static_cast<ALCdevice*>(device_);
    if (floatMix_) {
        alcRenderSamplesSOFT(device, out, samples);
    } else {
        shortMix_.resize(size_t(samples) * kChannels);
        alcRenderSamplesSOFT(device, shortMix_.data(), samples);
        for (size_t i = 0; i < shortMix_.size(); ++i) out[i] = float(shortMix_[i]) / 32768.0f;
    }
#else
    std::fill_n(out, size_t(samples) * kChannels, 0.0f);
#endif
    limiter_.Process(std::span<float>(out, size_t(samples) * kChannels));
}

void Audio::Close() {
    if (!isOpen()) return;
    StopCapture();
#ifndef __EMSCRIPTEN__
    // The card's thread renders from the device: it stops before anything is freed.
    if (sdlDevice_ != 0) {
        SDL_CloseAudioDevice(sdlDevice_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdlDevice_ = 0;
    }
#endif
    while (!sources_.empty()) sources_.back()->Detach();
    std::unique_lock lock(buffersMutex_);
    while (!buffered_.empty()) {
        const AudioClip* clip = buffered_.back();
        ALuint id = clip->buffer_;
        alDeleteBuffers(1, &id);
        clip->buffer_ = 0;
        clip->bufferOwner_ = nullptr;
        buffered_.pop_back();
    }
    if (!retired_.empty()) alDeleteBuffers(ALsizei(retired_.size()), retired_.data());
    retired_.clear();
    lock.unlock();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context_));
    alcCloseDevice(static_cast<ALCdevice*>(device_));
    context_ = nullptr;
    device_ = nullptr;
    current_ = nullptr;
    loopback_ = false;
}

void Audio::Unregister(AudioSource* source) {
    sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

void Audio::UnregisterBuffer(const AudioClip* clip) {
    std::lock_guard lock(buffersMutex_);
    buffered_.erase(std::remove(buffered_.begin(), buffered_.end(), clip), buffered_.end());
}

bool Audio::StreamsDecodedAhead() const {
    return std::all_of(sources_.begin(), sources_.end(),
                       [](const AudioSource* s) { return s->streamDecodedAhead(); });
}

void Audio::Advance(float seconds) {
    if (!isOpen()) return;
    // Streamed songs get their next buffers before the mixer can reach them.
    for (AudioSource* source : sources_) source->Refill(seconds);
    if (!loopback_ || !(seconds > 0)) return;
    pendingSamples_ += double(seconds) * kFrequency;
    auto n = static_cast<ALCsizei>(std::floor(pendingSamples_));
    pendingSamples_ = std::max(0.0, pendingSamples_ - double(n));
    if (n <= 0) return;
    lastMix_.resize(size_t(n) * kChannels);
    RenderLimited(lastMix_.data(), n);
    mixedSamples_ += uint64_t(n);
    if (capture_.is_open()) {
        capture_.write(reinterpret_cast<const char*>(lastMix_.data()), std::streamsize(lastMix_.size() * 4));
        capturedSamples_ += uint32_t(n);
    }
}

bool Audio::StartCapture(const std::string& path) {
    StopCapture();
    if (!isOpen() || !loopback_) {
        Log::Error("Audio: only the loopback mixer can be written to " + path);
        return false;
    }
    capture_.open(path, std::ios::binary | std::ios::trunc);
    if (!capture_) {
        Log::Error("Audio: cannot write " + path);
        capture_ = std::ofstream();
        return false;
    }
    capturedSamples_ = 0;
    WriteWavHeader(capture_, 0);
    return true;
}

bool Audio::StopCapture() {
    if (!capture_.is_open()) return true;
    capture_.flush();
    capture_.seekp(0);
    WriteWavHeader(capture_, capturedSamples_);
    capture_.close();
    const bool ok = !capture_.fail();
    if (!ok) Log::Error("Audio: the sound capture could not be completed (the disk may be full)");
    capture_ = std::ofstream();
    return ok;
}

}  // namespace platform
