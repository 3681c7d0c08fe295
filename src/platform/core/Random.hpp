#pragma once

#include <cstdint>
#include <deque>
#include <random>
#include <vector>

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

    // For tests that walk every draw of a rule: the next Range draws take these steps above their
    // range's low end instead of the generator's (a float range has kFloatSteps + 1 steps, the last
    // one its upper end); a step past the range's end gives that end. Each scripted draw's number of
    // possible steps is kept in ScriptedSpans(), so a test sees which range the rule asked for.
    // NextSeed is never scripted. Once the script is used up the generator goes on where it was.
    static constexpr uint64_t kFloatSteps = uint64_t(1) << 24;
    void Script(std::vector<uint64_t> steps);
    bool Scripted() const { return !script_.empty(); }
    const std::vector<uint64_t>& ScriptedSpans() const { return spans_; }

  private:
    uint64_t NextScripted(uint64_t span);

    std::mt19937_64 engine_;
    std::deque<uint64_t> script_;
    std::vector<uint64_t> spans_;
};

}  // namespace platform
