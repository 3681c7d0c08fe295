#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gulpo {

// A verified run's flight as a ghost flies it again: the player's position and look every kStep
// frames of the run. Positions are kept to an eighth of a unit and sent as deltas (zigzag
// varints, base64), so a ten-minute run takes a few kB.
class GhostPath {
  public:
    static constexpr uint32_t kStep = 15;     // frames between samples (a quarter second)
    static constexpr float kScale = 8;        // position steps per world unit
    static constexpr size_t kMaxSamples = 60 * 60 * 60 / kStep + 1;  // an hour, as a replay
    static constexpr size_t kMaxLooks = 64;

    struct Sample {
        int32_t x = 0, y = 0;  // eighths of a unit
        uint8_t look = 0;      // index into looks
    };

    // Adds the sample of the run's frame `frame` (a multiple of kStep, in order); frames before
    // the first sampled one take its sample.
    void Add(uint32_t frame, float x, float y, const std::string& look);
    // JSON text: {"step", "looks": [sprite names], "changes": [[sample, look], ...], "xy": base64}.
    std::string Encode() const;
    // False (and an empty path) for text that is not a path.
    bool Decode(const std::string& text);

    size_t size() const { return samples_.size(); }
    const Sample& at(size_t i) const { return samples_[i]; }
    const std::vector<std::string>& looks() const { return looks_; }
    float X(size_t i) const { return float(samples_[i].x) / kScale; }
    float Y(size_t i) const { return float(samples_[i].y) / kScale; }
    // Where the ghost is at a run frame: between the samples around it; false past the end.
    bool PositionAt(uint32_t frame, float& x, float& y, uint8_t& look) const;

  private:
    std::vector<Sample> samples_;
    std::vector<std::string> looks_;
};

}  // namespace gulpo
