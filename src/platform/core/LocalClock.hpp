#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// The local wall clock as a tick count: 100-ns units since 0001-01-01 00:00, local time.
class LocalClock {
  public:
    static int64_t NowTicks();
    // For tests and scripted runs: a fixed clock (nullopt returns to the real one).
    static void SetFixed(std::optional<int64_t> ticks);

    // Seconds since 1970-01-01 00:00 UTC, and a fixed value of it for tests.
    static int64_t UtcSeconds();
    static void SetFixedUtc(std::optional<int64_t> seconds);

    static constexpr int64_t kTicksPerSecond = 10'000'000;
    // Ticks from 0001-01-01 to 1970-01-01.
    static constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;
};

}  // namespace platform
