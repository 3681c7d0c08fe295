/*
 * Meters replay CPU time in ledgers per player and per address over a sliding window. Admit and
 * Readmit ask the shared ledgers first, when installed, and use the local maps only after a
 * negative answer. A reservation goes into both ledgers under the run id, and the run index lets
 * Settle find them again from that id alone. Spent and Reserve touch the maps without locking, so
 * their callers must hold the mutex.
 */
#include "ReplayBudget.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace leaderboard {

double ReplayBudget::Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double ReplayBudget::Spent(std::map<std::string, Ledger>& book, const std::string& key, double now) {
    auto it = book.find(key);
    if (it == book.end()) return 0;
    double sum = 0;
    for (auto c = it->second.begin(); c != it->second.end();) {
        // A charge exactly kWindow old is already out: one made at 100 counts until just before
        // 3700.
        if (c->second.time <= now - kWindow) {
            c = it->second.erase(c);
        } else {
            sum += c->second.cost;
            ++c;
        }
    }
    if (it->second.empty()) book.erase(it);
    return sum;
}

// Charges are dropped in time order until the sum is below the limit, the same test Admit uses.
// With limit 120 and charges of 50 at 0, 40 at 600 and 45 at 1200, dropping the first leaves 85,
// so at 1800 the wait is 1800 seconds.
int ReplayBudget::Wait(const Ledger& ledger, double limit, double now) const {
    // The oldest charges leave the window first: wait until enough of them have.
    std::vector<Charge> byTime;
    double sum = 0;
    for (const auto& [id, c] : ledger) {
        byTime.push_back(c);
        sum += c.cost;
    }
    std::sort(byTime.begin(), byTime.end(), [](const Charge& a, const Charge& b) { return a.time < b.time; });
    double leaves = now;
    for (const Charge& c : byTime) {
        if (sum < limit) break;
        sum -= c.cost;
        leaves = c.time + kWindow;
    }
    // Rounded up and at least 1, because Admit takes a retryAfter above 0 as the refusal.
    return std::max(1, int(std::ceil(leaves - now)));
}

bool ReplayBudget::Admit(const std::string& runId, const std::string& player, const std::string& address,
                         uint32_t frames, int& retryAfter, double now) {
    if (sharedAdmit_) {
        int shared = sharedAdmit_(runId, player, address, Estimate(frames), limits_, false, retryAfter);
        if (shared >= 0) return shared == 1;
    }
    std::lock_guard lock(mutex_);
    retryAfter = 0;
    double byPlayer = Spent(players_, player, now), byAddress = Spent(addresses_, address, now);
    if (byPlayer >= limits_.playerCpuSecondsPerHour) retryAfter = Wait(players_[player], limits_.playerCpuSecondsPerHour, now);
    // Both budgets need room, so the longer wait counts.
    if (byAddress >= limits_.addressCpuSecondsPerHour)
        retryAfter = std::max(retryAfter, Wait(addresses_[address], limits_.addressCpuSecondsPerHour, now));
    if (retryAfter > 0) return false;
    Reserve(runId, player, address, frames, now);
    return true;
}

void ReplayBudget::Readmit(const std::string& runId, const std::string& player, const std::string& address,
                           uint32_t frames, double now) {
    int ignored = 0;
    if (sharedAdmit_ && sharedAdmit_(runId, player, address, Estimate(frames), limits_, true, ignored) >= 0) return;
    std::lock_guard lock(mutex_);
    Reserve(runId, player, address, frames, now);
}

double ReplayBudget::Estimate(uint32_t frames) const {
    // With the default limits, 100000 frames give 0.5 + 5 = 5.5 seconds.
    return limits_.cpuSecondsPerReplay + double(frames) * limits_.cpuSecondsPerFrame;
}

void ReplayBudget::Reserve(const std::string& runId, const std::string& player, const std::string& address,
                           uint32_t frames, double now) {
    // A run already reserved (a client sending it again) is not charged twice.
    if (runs_.count(runId)) return;
    Charge c{now, Estimate(frames)};
    players_[player][runId] = c;
    if (!address.empty()) addresses_[address][runId] = c;
    runs_[runId] = {player, address};
}

void ReplayBudget::Settle(const std::string& runId, double cpuSeconds) {
    // Told before the lock is taken, so a slow shared call does not hold up the local ledgers. A
    // run reserved only there has no local entry and ends at the lookup below.
    if (sharedSettle_) sharedSettle_(runId, cpuSeconds);
    std::lock_guard lock(mutex_);
    auto it = runs_.find(runId);
    if (it == runs_.end()) return;
    for (auto [book, key] : {std::pair{&players_, it->second.first}, std::pair{&addresses_, it->second.second}}) {
        auto ledger = book->find(key);
        if (ledger == book->end()) continue;
        auto c = ledger->second.find(runId);
        if (c == ledger->second.end()) continue;
        // Only the cost changes: the charge keeps its admission time and leaves the window counted
        // from then.
        if (cpuSeconds > 0)
            c->second.cost = cpuSeconds;
        else
            ledger->second.erase(c);
        if (ledger->second.empty()) book->erase(ledger);
    }
    runs_.erase(it);
}

double ReplayBudget::SpentByPlayer(const std::string& player, double now) {
    std::lock_guard lock(mutex_);
    return Spent(players_, player, now);
}

double ReplayBudget::SpentByAddress(const std::string& address, double now) {
    std::lock_guard lock(mutex_);
    return Spent(addresses_, address, now);
}

}  // namespace leaderboard
