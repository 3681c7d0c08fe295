/*
 * Decides whether a record's start state lies within the game's limits, and gives back the text of
 * the first rule it breaks, or an empty string. The checks read only the record and constants, so
 * the result does not depend on the state of a running game.
 */
#include "meta/RunStartBounds.hpp"

#include <cmath>

#include "meta/RunRecord.hpp"
#include "platform/core/Scene.hpp"

namespace gulpo {
namespace {
bool Finite(double v) {
    return std::isfinite(v);
}
}  // namespace

std::string RunStartBounds::Check(const RunRecord& r) {
    bool multiplierOk = false;
    for (int m : kMultipliers) multiplierOk |= r.multiplier == m;
    if (!multiplierOk) return "a score multiplier the shop does not sell";
    if (r.highScore < 0 || r.money < 0 || r.score < 0) return "a negative value";
    bool hpOk = r.maxHp == kBaseMaxHp;
    // The base HP passes at any high score. A raised one must match a skin and come with its high
    // score, so the HP of skin 10 needs at least 25000.
    for (const HpSkin& s : kHpSkins) hpOk |= r.maxHp == MaxHpOf(s) && r.highScore >= s.highScore;
    if (!hpOk) return "a maximum HP no skin gives";
    if (r.extraLives < 0 || r.extraLives > kMaxExtraLives) return "more extra lives than the game holds";
    if (r.money > kMaxMoney) return "more money than the game holds";
    if (r.skin < kMinSkin || r.skin > kMaxSkin || r.skinData.size() > kMaxSkinData) return "an unknown skin";
    const PlayerMotor::Carry& c = r.carry;
    // The ranges are written as not-within so that NaN fails them too; a NaN velocity would slip
    // past the fabs comparisons, hence Finite.
    if (!Finite(c.velocityX) || !Finite(c.velocityY) || std::fabs(c.velocityX) > 1000 ||
        std::fabs(c.velocityY) > 1000 || !(c.gravity >= 0 && c.gravity <= 10) ||
        !(c.forceUp >= 2700 && c.forceUp <= 7850) || !(c.forceDown >= 1400 && c.forceDown <= 5200) ||
        c.nextYSpeedIncreaseFromSpeedX < 0 || c.nextYSpeedIncreaseFromSpeedX > 45 || c.level != kLevelMark)
        return "a flight state the game cannot reach";
    bool levelOk = r.levelUpScore == kFirstLevelUp;
    for (int s : kLevelUps) levelOk |= r.levelUpScore == s;
    if (!levelOk) return "a level-up the game does not have";
    const platform::Scene::Clock& k = r.clock;
    if (!(k.gameTime >= 0 && k.gameTime <= kMaxGameTime) ||
        !(k.physicsAccumulator > -1e-6 && k.physicsAccumulator < 0.0201) ||
        !(k.frameDelta >= 0 && k.frameDelta <= 4 * platform::Scene::kFrameTime))
        return "a clock out of range";
    if (r.rivals.size() > kMaxRivals) return "more rivals than the game loads";
    // Equal neighbours pass: 100, 100, 250 is in order.
    for (size_t i = 0; i < r.rivals.size(); ++i)
        if (r.rivals[i] < 0 || (i > 0 && r.rivals[i] < r.rivals[i - 1])) return "rivals out of order";
    return "";
}

}  // namespace gulpo
