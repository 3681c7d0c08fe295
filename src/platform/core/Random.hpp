#pragma once

#include <cstdint>
#include <random>

namespace platform {

// The game's one random generator. Both ends of every range are possible.
class Random {
  public:
    explicit Random(uint64_t seed = 1) : engine_(seed) {}
    void Seed(uint64_t seed) { engine_.seed(seed); }

    // Uniform integer from a to b, both included (a > b is read as b..a).
    int Range(int a, int b);
    // Uniform float in [a, b], both ends possible.
    float Range(float a, float b);
    // Uniform index 0..count-1; count must be positive.
    int Index(int count) { return Range(0, count - 1); }
    // A new seed below 2^53, so it survives any JSON reader's numbers.
    uint64_t NextSeed() { return engine_() >> 11; }

  private:
    std::mt19937_64 engine_;
};

}  // namespace platform
