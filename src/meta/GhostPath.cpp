/*
 * Stores a flight as fixed-point samples, one for each kStep frames, and converts it to JSON text
 * and back. Add fills samples_, whose index is the frame divided by kStep, and looks_, which holds
 * each distinct look once for the samples to point into. Encode writes how far each sample strays
 * from a straight-line guess, and Decode repeats the same guess to rebuild the positions. The two
 * must keep the same guess, zero start and x-then-y byte order, or old text decodes to another
 * flight. PositionAt then interpolates between neighbouring samples.
 */
#include "meta/GhostPath.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

namespace gulpo {
namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Rounds to the nearest eighth: 1.3 gives 10.4, stored as 10. NaN and infinity are turned away
// before the cast, because converting them to an integer is undefined.
int32_t Quantise(float v) {
    float q = std::round(v * GhostPath::kScale);
    if (!std::isfinite(q)) return 0;
    // Far outside any screen: clamped so the deltas never overflow.
    return int32_t(std::clamp(q, -1.0e8f, 1.0e8f));  // within Decode's reach
}

void PutVarint(std::string& out, int64_t v) {
    // Zigzag puts the sign in the lowest bit, so small values of either sign stay small: -3
    // becomes 5, and -64 to 63 fit in one byte.
    uint64_t z = (uint64_t(v) << 1) ^ uint64_t(v >> 63);
    while (z >= 0x80) {
        // Low seven bits go first, with the top bit meaning more follow: z = 300 becomes AC 02.
        out.push_back(char(uint8_t(z) | 0x80));
        z >>= 7;
    }
    out.push_back(char(z));
}

bool GetVarint(const std::string& in, size_t& at, int64_t& v) {
    uint64_t z = 0;
    // Five bytes carry 35 bits, enough for Decode's kFar after zigzag (32 bits). A longer number,
    // or one cut off by the end of the input, is refused and leaves v unset.
    for (int shift = 0; shift < 35; shift += 7) {
        if (at >= in.size()) return false;
        uint8_t b = uint8_t(in[at++]);
        z |= uint64_t(b & 0x7f) << shift;
        if (!(b & 0x80)) {
            // Undoes the zigzag: 5 gives 2 ^ -1 = -3.
            v = int64_t(z >> 1) ^ -int64_t(z & 1);
            return true;
        }
    }
    return false;
}

std::string Base64(const std::string& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    // Three bytes make four characters. Bytes missing from the last group count as zero bits and
    // show as '=', so the single byte 0x41 becomes "QQ==".
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) n |= uint32_t(uint8_t(bytes[i + 2]));
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=');
        out.push_back(i + 2 < bytes.size() ? kAlphabet[n & 63] : '=');
    }
    return out;
}

bool Unbase64(const std::string& text, std::string& out) {
    if (text.size() % 4 != 0) return false;
    out.clear();
    for (size_t i = 0; i < text.size(); i += 4) {
        uint32_t n = 0;
        int pad = 0;
        for (size_t k = 0; k < 4; ++k) {
            char c = text[i + k];
            uint32_t d = 0;
            // Padding is accepted in just the last two places of the final group.
            if (c == '=' && k >= 2 && i + 4 == text.size()) {
                ++pad;
            } else {
                if (pad) return false;
                // strchr also matches the terminating zero, so a NUL character has to be ruled out
                // first or it would pass as digit 64.
                const char* p = c ? std::strchr(kAlphabet, c) : nullptr;
                if (!p) return false;
                d = uint32_t(p - kAlphabet);
            }
            n = (n << 6) | d;
        }
        out.push_back(char(n >> 16));
        // One '=' means the group holds two bytes, two mean it holds one.
        if (pad < 2) out.push_back(char((n >> 8) & 0xff));
        if (pad < 1) out.push_back(char(n & 0xff));
    }
    return true;
}

}  // namespace

void GhostPath::Add(uint32_t frame, float x, float y, const std::string& look) {
    size_t index = frame / kStep;
    // The first sample for an index wins: a repeated or earlier frame is ignored, as is anything
    // past the length limit.
    if (index >= kMaxSamples || index < samples_.size()) return;
    uint8_t l = 0;
    for (; l < looks_.size() && looks_[l] != look; ++l) {
    }
    if (l == looks_.size()) {
        // With the look table full, a new look is drawn as the previous sample's, which keeps the
        // index valid.
        if (looks_.size() >= kMaxLooks) l = samples_.empty() ? 0 : samples_.back().look;
        else looks_.push_back(look);
    }
    Sample s{Quantise(x), Quantise(y), l};
    // A gap (the first samples, or frames skipped) holds this sample.
    while (samples_.size() <= index) samples_.push_back(s);
}

std::string GhostPath::Encode() const {
    std::string bytes;
    nlohmann::json changes = nlohmann::json::array();
    // Each position less its guess from the two before (the same step again): a steady flight
    // costs a byte an axis.
    int64_t px = 0, py = 0, vx = 0, vy = 0;
    // For x = 80, 88, 96 the numbers written are 80, -72 and 0: the start counts as a step from
    // zero, so the guess settles from the third sample.
    for (size_t i = 0; i < samples_.size(); ++i) {
        const Sample& s = samples_[i];
        PutVarint(bytes, int64_t(s.x) - (px + vx));
        PutVarint(bytes, int64_t(s.y) - (py + vy));
        vx = int64_t(s.x) - px;
        vy = int64_t(s.y) - py;
        px = s.x;
        py = s.y;
        // Looks 0, 0, 1 are written as [[0,0],[2,1]].
        if (i == 0 || s.look != samples_[i - 1].look) changes.push_back({i, s.look});
    }
    nlohmann::json j = {{"step", kStep}, {"looks", looks_}, {"changes", changes}, {"xy", Base64(bytes)}};
    return j.dump();
}

bool GhostPath::Decode(const std::string& text) {
    samples_.clear();
    looks_.clear();
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    std::string bytes;
    auto fail = [this] {
        samples_.clear();
        looks_.clear();
        return false;
    };
    // The object test comes first because the key lookups need an object. A missing key then reads
    // as null and fails its type test.
    if (!j.is_object() || j.value("step", 0u) != kStep || !j["looks"].is_array() || !j["changes"].is_array() ||
        !j["xy"].is_string() || j["looks"].size() > kMaxLooks || !Unbase64(j["xy"].get<std::string>(), bytes))
        return fail();
    for (const nlohmann::json& l : j["looks"]) {
        if (!l.is_string()) return fail();
        looks_.push_back(l.get<std::string>());
    }
    size_t at = 0;
    int64_t x = 0, y = 0, vx = 0, vy = 0;
    constexpr int64_t kFar = int64_t(1) << 30;  // beyond any flight (and far from overflow)
    // There is no stored count: samples run until the bytes do, and an x without its y fails.
    while (at < bytes.size()) {
        int64_t dx = 0, dy = 0;
        if (samples_.size() >= kMaxSamples || !GetVarint(bytes, at, dx) || !GetVarint(bytes, at, dy) ||
            std::abs(dx) > kFar || std::abs(dy) > kFar)
            return fail();
        int64_t nx = x + vx + dx, ny = y + vy + dy;
        // Bounding the position as well as the delta keeps the sums small and lets the cast to
        // int32_t below keep the value.
        if (std::abs(nx) > kFar || std::abs(ny) > kFar) return fail();
        vx = nx - x;
        vy = ny - y;
        x = nx;
        y = ny;
        samples_.push_back({int32_t(x), int32_t(y), 0});
    }
    // Each change holds its look from its sample on.
    uint8_t look = 0;
    std::vector<std::pair<size_t, uint8_t>> marks;
    for (const nlohmann::json& c : j["changes"]) {
        if (!c.is_array() || c.size() != 2 || !c[0].is_number_unsigned() || !c[1].is_number_unsigned() ||
            c[1].get<uint64_t>() >= looks_.size() || c[0].get<uint64_t>() >= samples_.size())
            return fail();
        marks.emplace_back(size_t(c[0].get<uint64_t>()), uint8_t(c[1].get<uint64_t>()));
    }
    // One pass over both lists, relying on the ascending order Encode writes. If two changes name
    // the same sample, the later one holds.
    size_t m = 0;
    for (size_t i = 0; i < samples_.size(); ++i) {
        while (m < marks.size() && marks[m].first <= i) look = marks[m++].second;
        samples_[i].look = look;
    }
    return true;
}

bool GhostPath::PositionAt(uint32_t frame, float& x, float& y, uint8_t& look) const {
    // Frame 20 lies a third of the way from sample 1 to sample 2: with x at 80 and 104 that is 88,
    // or 11 units. The last sample has no successor, so its position holds for its kStep frames;
    // after that the outputs are left untouched.
    size_t i = frame / kStep;
    if (samples_.empty() || i >= samples_.size()) return false;
    const Sample& a = samples_[i];
    look = a.look;
    if (i + 1 >= samples_.size()) {
        x = float(a.x) / kScale;
        y = float(a.y) / kScale;
        return true;
    }
    const Sample& b = samples_[i + 1];
    float t = float(frame % kStep) / float(kStep);
    x = (float(a.x) + float(b.x - a.x) * t) / kScale;
    y = (float(a.y) + float(b.y - a.y) * t) / kScale;
    return true;
}

}  // namespace gulpo
