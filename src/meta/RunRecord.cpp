#include "meta/RunRecord.hpp"

namespace gulpo {

const char* RunRecord::PhaseName(StartPhase p) {
    switch (p) {
        case StartPhase::InputStep: return "input";
        case StartPhase::RunIn: return "runin";
        default: return "between";
    }
}

platform::Json RunRecord::ToJson() const {
    using platform::Json;
    Json start = Json::MakeObject();
    start.Set("phase", PhaseName(phase));
    start.Set("gameTime", clock.gameTime);
    start.Set("physicsAccumulator", clock.physicsAccumulator);
    start.Set("frameDelta", clock.frameDelta);
    start.Set("touching", touchingAtStart);
    start.Set("maxHp", maxHp);
    start.Set("multiplier", multiplier);
    start.Set("extraLives", extraLives);
    start.Set("highScore", highScore);
    start.Set("money", money);
    start.Set("skinData", skinData);
    start.Set("skin", skin);
    start.Set("dezori", dezori);
    Json c = Json::MakeObject();
    c.Set("velocityX", carry.velocityX);
    c.Set("velocityY", carry.velocityY);
    c.Set("gravity", carry.gravity);
    c.Set("forceUp", carry.forceUp);
    c.Set("forceDown", carry.forceDown);
    c.Set("nextLevelSpeed", carry.nextYSpeedIncreaseFromSpeedX);
    c.Set("level", carry.level);
    start.Set("carry", std::move(c));
    start.Set("levelUpScore", levelUpScore);
    Json r = Json::MakeArray();
    for (int s : rivals) r.Push(s);
    start.Set("rivals", std::move(r));

    Json in = Json::MakeArray();
    for (const Input& i : inputs) {
        Json pair = Json::MakeArray();
        pair.Push(int64_t(i.frame));
        pair.Push(int(i.code));
        in.Push(std::move(pair));
    }
    Json out = Json::MakeObject();
    out.Set("build", build);
    out.Set("player", player);
    out.Set("nonce", nonce);
    out.Set("seed", seed);
    // Only a daily run has them, so an ordinary record stays as it always was.
    if (!daily.empty()) {
        out.Set("daily", daily);
        out.Set("ticket", ticket);
    }
    out.Set("start", std::move(start));
    out.Set("inputs", std::move(in));
    Json marks = Json::MakeArray();
    for (uint32_t c : checkpoints) marks.Push(int64_t(c));
    out.Set("checkpoints", std::move(marks));
    Json end = Json::MakeObject();
    end.Set("frame", int64_t(endFrame));
    end.Set("score", score);
    out.Set("end", std::move(end));
    return out;
}

}  // namespace gulpo
