#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace leaderboard {

// Replay time per player and per address over the last hour, so that one client cannot take the
// verifiers from everyone else. A run reserves its estimated cost when admitted; the replay's
// measured CPU time replaces the estimate when it is done (a replay stopped at its first wrong
// checkpoint costs little). Kept in this process's memory.
class ReplayBudget {
  public:
    struct Limits {
        double playerCpuSecondsPerHour = 120;
        double addressCpuSecondsPerHour = 360;
        // The estimate of a replay: the worker's start (the game's sprites and clips loaded), then
        // about 7 s of CPU for an hour of frames, with room to spare.
        double cpuSecondsPerReplay = 0.5;
        double cpuSecondsPerFrame = 5e-5;
    };
    static constexpr double kWindow = 3600;

    explicit ReplayBudget(Limits limits) : limits_(limits) {}

    // Reserves the run's estimate for the player and the address; false, with the seconds until
    // there is room again, when either has spent its budget. now: seconds on a steady clock.
    bool Admit(const std::string& runId, const std::string& player, const std::string& address, uint32_t frames,
               int& retryAfter, double now = Now());
    // Reserves the estimate of a run admitted before (one left pending by an earlier process),
    // whatever was spent. An empty address charges the player only.
    void Readmit(const std::string& runId, const std::string& player, const std::string& address, uint32_t frames,
                 double now = Now());
    // The replay's CPU time replaces the estimate; 0 when the run was never played (refunded).
    void Settle(const std::string& runId, double cpuSeconds);
    // What the player's or address's runs of the last hour cost or are reserved to cost.
    double SpentByPlayer(const std::string& player, double now = Now());
    double SpentByAddress(const std::string& address, double now = Now());

    static double Now();

    // Ledgers shared by every process (in Redis): `admit` answers 1 (reserved), 0 (spent, wait
    // the seconds it sets) or -1 (unreachable: this process's own ledgers decide meanwhile);
    // `settle` replaces a reservation by the measured cost.
    using SharedAdmit = std::function<int(const std::string& runId, const std::string& player,
                                          const std::string& address, double cost, const Limits& limits, bool force,
                                          int& retryAfter)>;
    using SharedSettle = std::function<void(const std::string& runId, double cpuSeconds)>;
    void Share(SharedAdmit admit, SharedSettle settle) {
        sharedAdmit_ = std::move(admit);
        sharedSettle_ = std::move(settle);
    }

  private:
    struct Charge {
        double time = 0;
        double cost = 0;
    };
    using Ledger = std::map<std::string, Charge>;  // run id -> charge
    double Estimate(uint32_t frames) const;
    double Spent(std::map<std::string, Ledger>& book, const std::string& key, double now);
    int Wait(const Ledger& ledger, double limit, double now) const;
    void Reserve(const std::string& runId, const std::string& player, const std::string& address, uint32_t frames,
                 double now);

    Limits limits_;
    SharedAdmit sharedAdmit_;
    SharedSettle sharedSettle_;
    std::mutex mutex_;
    std::map<std::string, Ledger> players_, addresses_;
    std::map<std::string, std::pair<std::string, std::string>> runs_;  // run id -> (player, address)
};

}  // namespace leaderboard
