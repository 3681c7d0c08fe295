#pragma once

#include <climits>
#include <cstddef>
#include <string>

#include "state/GameLimits.hpp"

namespace gulpo {

struct RunRecord;

// What a run can start with, from the game's own limits: the game keeps to these and the
// leaderboard service refuses a record that starts outside them.
struct RunStartBounds {
    // The shop sells 2X, 3X and 5X; the wheel's prize is 5X.
    static constexpr int kMultipliers[] = {1, 2, 3, 5};
    // Extra lives held at most (the shop and the wheel stop adding at this many).
    static constexpr int kMaxExtraLives = 999;
    // Money saturates at the int range.
    static constexpr int kMaxMoney = INT_MAX;
    // Gulpo's HP, and the high-score skins that raise it, each open from its high score on.
    static constexpr int kBaseMaxHp = gulpo::kBaseMaxHp;
    struct HpSkin {
        int skin;
        float factor;
        int highScore;
    };
    static constexpr HpSkin kHpSkins[] = {{10, 1.25f, 25000}, {11, 1.5f, 50000}, {12, 1.75f, 100000}};
    // The score of the first level-up, then the ones each band of scores moves it to.
    static constexpr int kFirstLevelUp = gulpo::kFirstLevelUp;
    static constexpr const auto& kLevelUps = gulpo::kLevelUps;
    // The game clock at a run's start: thirty days of one game left open.
    static constexpr double kMaxGameTime = 30.0 * 24 * 3600;
    // The rivals the game loads around its player, lowest first.
    static constexpr size_t kMaxRivals = 10;
    // The speed level's mark never leaves its start.
    static constexpr int kLevelMark = '1';
    static constexpr int kMinSkin = -2, kMaxSkin = 12;
    static constexpr size_t kMaxSkinData = 64;

    // Empty when the record's start is one the game can produce; else what is wrong with it.
    static std::string Check(const RunRecord& record);
    static int MaxHpOf(const HpSkin& s) { return int(float(kBaseMaxHp) * s.factor); }
};

}  // namespace gulpo
