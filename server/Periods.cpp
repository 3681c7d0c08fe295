#include "Periods.hpp"

#include "meta/RunSeed.hpp"

namespace leaderboard {
namespace {

int64_t DaysOf(int64_t unixSeconds) {
    return unixSeconds >= 0 ? unixSeconds / 86400 : -((-unixSeconds + 86399) / 86400);
}

}  // namespace

std::string Periods::WeekOf(int64_t unixSeconds) {
    int64_t day = DaysOf(unixSeconds);
    // 1970-01-01 was a Thursday; the week's Thursday names its ISO year.
    int64_t weekday = ((day + 3) % 7 + 7) % 7;  // Monday 0
    int64_t thursday = day - weekday + 3;
    std::string year = gulpo::RunSeed::DayOf(thursday * 86400).substr(0, 4);
    int64_t jan1 = gulpo::RunSeed::DayStart(year + "-01-01") / 86400;
    int64_t week = (thursday - jan1) / 7 + 1;
    return year + "-W" + (week < 10 ? "0" : "") + std::to_string(week);
}

bool Periods::ValidWeek(const std::string& week) {
    if (week.size() != 8 || week[4] != '-' || week[5] != 'W') return false;
    for (size_t i : {0, 1, 2, 3, 6, 7})
        if (week[i] < '0' || week[i] > '9') return false;
    int n = std::stoi(week.substr(6));
    if (n < 1 || n > 53) return false;
    // The 4th of January is always in week 1: the week asked for starts n - 1 Mondays later.
    int64_t jan4 = gulpo::RunSeed::DayStart(week.substr(0, 4) + "-01-04");
    if (jan4 < 0) return false;
    int64_t day = jan4 / 86400;
    int64_t monday = day - ((day + 3) % 7 + 7) % 7;
    return WeekOf((monday + int64_t(n - 1) * 7) * 86400) == week;
}

std::string Periods::DayOf(int64_t unixSeconds) {
    return gulpo::RunSeed::DayOf(unixSeconds);
}

bool Periods::ValidDay(const std::string& day) {
    return gulpo::RunSeed::ValidDay(day);
}

}  // namespace leaderboard
