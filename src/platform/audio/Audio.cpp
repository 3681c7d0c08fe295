#include "platform/audio/Audio.hpp"


#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/audio/AudioClip.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/audio/internal/OpenAL.hpp"
#include "platform/core/Log.hpp"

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

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    if (allowDevice) {
        device = alcOpenDevice(nullptr);
        if (device) {
            context = alcCreateContext(device, nullptr);
            if (!context) {
                alcCloseDevice(device);
                device = nullptr;
            }
        }
        if (!device) Log::Info("Audio: no sound device; mixing on the loopback device, frame by frame");
    }
    loopback_ = device == nullptr;
    if (loopback_) {
#if GULPO_AL_LOOPBACK
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
            Log::Error("Audio: OpenAL has no loopback device; the game is silent");
            return false;
        }
        device = alcLoopbackOpenDeviceSOFT(nullptr);
        if (!device) {
            Log::Error("Audio: cannot open the loopback device; the game is silent");
            return false;
        }
        floatMix_ = alcIsRenderFormatSupportedSOFT(device, kFrequency, ALC_STEREO_SOFT, ALC_FLOAT_SOFT);
        ALCint attrs[] = {ALC_FREQUENCY,
                          kFrequency,
                          ALC_FORMAT_CHANNELS_SOFT,
                          ALC_STEREO_SOFT,
                          ALC_FORMAT_TYPE_SOFT,
                          floatMix_ ? ALC_FLOAT_SOFT : ALC_SHORT_SOFT,
                          ALC_HRTF_SOFT,
                          ALC_FALSE,
                          0};
        context = alcCreateContext(device, attrs);
        if (!context) {
            Log::Error("Audio: the loopback device refused 44100 Hz stereo; the game is silent");
            alcCloseDevice(device);
            return false;
        }
#else
        Log::Error("Audio: OpenAL has no loopback device; the game is silent");
        return false;
#endif
    }
    alcMakeContextCurrent(context);
    device_ = device;
    context_ = context;
    current_ = this;
    pendingSamples_ = 0;
    mixedSamples_ = 0;
    lastMix_.clear();
    return true;
}

void Audio::Close() {
    if (!isOpen()) return;
    StopCapture();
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
#if GULPO_AL_LOOPBACK
    auto* device = static_cast<ALCdevice*>(device_);
    lastMix_.resize(size_t(n) * kChannels);
    if (floatMix_) {
        alcRenderSamplesSOFT(device, lastMix_.data(), n);
    } else {
        shortMix_.resize(lastMix_.size());
        alcRenderSamplesSOFT(device, shortMix_.data(), n);
        for (size_t i = 0; i < shortMix_.size(); ++i) lastMix_[i] = float(shortMix_[i]) / 32768.0f;
    }
#endif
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
