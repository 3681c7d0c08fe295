#pragma once

#include <cstdint>
#include <string>

namespace leaderboard {

// The boards' periods, by the service's clock in UTC: an ISO week ("2026-W52", from Monday
// 00:00) for the weekly board and a day ("2026-12-25") for the daily challenge's. Both sort as
// text in the order of time, which is how old ones are pruned.
struct Periods {
    static std::string WeekOf(int64_t unixSeconds);
    // True for a week that exists ("2026-W53" does, "2025-W53" does not).
    static bool ValidWeek(const std::string& week);
    static std::string DayOf(int64_t unixSeconds);
    static bool ValidDay(const std::string& day);

    // Kept after they end: daily boards for 35 days, weekly ones for 13 weeks.
    static constexpr int kKeepDays = 35;
    static constexpr int kKeepWeeks = 13;
    // The oldest period of each board still kept at this moment.
    static std::string OldestKeptDay(int64_t now) { return DayOf(now - int64_t(kKeepDays) * 86400); }
    static std::string OldestKeptWeek(int64_t now) { return WeekOf(now - int64_t(kKeepWeeks) * 7 * 86400); }
};

}  // namespace leaderboard
