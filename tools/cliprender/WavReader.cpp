#include "WavReader.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "ScoreError.hpp"

namespace gulpo::cliprender {

namespace {

// Callers make sure four bytes exist at the offset. The unsigned char casts keep bytes of 0x80 and
// up from sign-extending: 44 AC 00 00 gives 44100.
uint32_t le32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

uint16_t le16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1])
                                                                         << 8);
}

}  // namespace

AudioClip WavReader::read(const std::string& path, int targetRate) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ScoreError(path, 0, "cannot open WAV file");
    std::ostringstream all;
    all << in.rdbuf();
    return decode(all.str(), path, targetRate);
}

AudioClip WavReader::decode(const std::string& b, const std::string& name, int targetRate) {
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
        throw ScoreError(name, 0, "not a RIFF/WAVE file");
    int format = 0, channels = 0, rate = 0, bits = 0;
    size_t dataAt = 0, dataLen = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        std::string id = b.substr(at, 4);
        size_t len = le32(b, at + 4);
        size_t body = at + 8;
        if (id == "fmt " && body + 16 <= b.size()) {
            format = le16(b, body);
            channels = le16(b, body + 2);
            rate = static_cast<int>(le32(b, body + 4));
            bits = le16(b, body + 14);
            // Extensible headers keep the real format code in the first two bytes of the
            // sub-format, 24 bytes into the chunk body.
            if (format == 0xFFFE && len >= 40 && body + 26 <= b.size()) format = le16(b, body + 24);
        } else if (id == "data") {
            dataAt = body;
            // Streamed WAVs carry a placeholder size; take what the file holds.
            dataLen = std::min(len, b.size() - body);
            break;
        }
        // Chunks are padded to an even size, so a 5-byte body moves on by 6.
        at = body + len + (len & 1);
    }
    if (channels < 1 || channels > 2 || rate <= 0)
        throw ScoreError(name, 0, "WAV lacks a usable fmt chunk (mono or stereo)");
    if (dataAt == 0) throw ScoreError(name, 0, "WAV has no data chunk");
    bool isFloat = format == 3 && bits == 32;
    if (!(format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) && !isFloat)
        throw ScoreError(
            name, 0,
            "WAV format " + std::to_string(format) + "/" + std::to_string(bits) + " bit is not supported");

    size_t width = static_cast<size_t>(bits / 8), frameBytes = width * static_cast<size_t>(channels);
    // Rounds down, dropping a cut-off last frame: 10 bytes of 16-bit stereo give 2 frames.
    size_t frames = dataLen / frameBytes;
    if (frames == 0) throw ScoreError(name, 0, "WAV holds no samples");
    std::vector<float> src(frames * 2);
    for (size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < 2; ++c) {
            // Mono input reads its one channel for both sides.
            size_t at = dataAt + f * frameBytes + width * static_cast<size_t>(channels == 2 ? c : 0);
            float v = 0;
            if (isFloat) {
                uint32_t u = le32(b, at);
                std::memcpy(&v, &u, 4);
            } else if (bits == 8) {
                // 8-bit samples are unsigned with silence at 128, so 0 gives -1 and 255 about
                // 0.992.
                v = (static_cast<unsigned char>(b[at]) - 128) / 128.0f;
            } else if (bits == 16) {
                v = static_cast<int16_t>(le16(b, at)) / 32768.0f;
            } else if (bits == 24) {
                // Three bytes are widened with a zero, then shifted up and back so the sign bit
                // fills the top: FF FF FF becomes -1.
                int32_t s = static_cast<int32_t>(le32(b.substr(at, 3) + '\0', 0) << 8) >> 8;
                v = static_cast<float>(s) / 8388608.0f;
            } else {
                v = static_cast<float>(static_cast<int32_t>(le32(b, at))) / 2147483648.0f;
            }
            src[f * 2 + static_cast<size_t>(c)] = v;
        }
    }

    AudioClip clip;
    clip.sampleRate = targetRate;
    if (rate == targetRate) {
        clip.samples = std::move(src);
        return clip;
    }
    // Linear interpolation is enough for speech; the game wants every clip at one rate.
    double ratio = static_cast<double>(rate) / targetRate;
    size_t outFrames = static_cast<size_t>(static_cast<double>(frames) / ratio);
    clip.samples.resize(outFrames * 2);
    for (size_t f = 0; f < outFrames; ++f) {
        // Going from 24000 to 48000 Hz the ratio is 0.5, so output frame 3 sits at 1.5 and mixes
        // source frames 1 and 2 equally. At the end, j stays on the last frame.
        double pos = static_cast<double>(f) * ratio;
        size_t i = static_cast<size_t>(pos);
        size_t j = std::min(i + 1, frames - 1);
        float w = static_cast<float>(pos - static_cast<double>(i));
        for (size_t c = 0; c < 2; ++c)
            clip.samples[f * 2 + c] = src[i * 2 + c] * (1 - w) + src[j * 2 + c] * w;
    }
    return clip;
}

}  // namespace gulpo::cliprender
