/*
 * Writes each message as one UTC-stamped line on standard error, unless the shared quiet flag is
 * set, and holds a mutex over the write alone.
 */
#include "ServerLog.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace leaderboard {
namespace {
std::atomic<bool> quiet{false};
std::mutex mutex;
}  // namespace

void ServerLog::SetQuiet(bool q) {
    quiet = q;
}

void ServerLog::Line(std::string_view text) {
    if (quiet) return;
    std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    std::lock_guard lock(mutex);
    // The view need not end in a zero byte, so its length is passed as the precision.
    std::fprintf(stderr, "%s %.*s\n", stamp, int(text.size()), text.data());
}

}  // namespace leaderboard
