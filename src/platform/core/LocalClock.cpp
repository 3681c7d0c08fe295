#include "platform/core/LocalClock.hpp"

#include <ctime>

namespace platform {
namespace {
std::optional<int64_t>& fixedTicks() {
    static std::optional<int64_t> t;
    return t;
}
std::optional<int64_t>& fixedUtc() {
    static std::optional<int64_t> t;
    return t;
}
}  // namespace

int64_t LocalClock::UtcSeconds() {
    if (fixedUtc()) return *fixedUtc();
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec);
}

void LocalClock::SetFixedUtc(std::optional<int64_t> seconds) {
    fixedUtc() = seconds;
}

int64_t LocalClock::NowTicks() {
    if (fixedTicks()) return *fixedTicks();
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // The zone's offset can only change on a whole second: looked up once a second, not on every
    // call (the menu's countdown asks every frame).
    thread_local time_t offsetOf = -1;
    thread_local long offset = 0;
    if (ts.tv_sec != offsetOf) {
        std::tm tm{};
        time_t secs = ts.tv_sec;
        localtime_r(&secs, &tm);
        offset = tm.tm_gmtoff;
        offsetOf = secs;
    }
    int64_t local = int64_t(ts.tv_sec) + offset;
    return kUnixEpochTicks + local * kTicksPerSecond + ts.tv_nsec / 100;
}

void LocalClock::SetFixed(std::optional<int64_t> ticks) {
    fixedTicks() = ticks;
}

}  // namespace platform
