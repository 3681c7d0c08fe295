#include "scene/StateReport.hpp"

#include "core/TheGameManager.hpp"
#include "platform/Scene.hpp"

namespace gulpo {

platform::Json StateReport::Build(platform::Scene& scene) {
    platform::Json s = platform::Json::MakeObject();
    s.Set("frame", scene.frameCount());
    s.Set("timeScale", scene.timeScale);
    if (TheGameManager* gm = TheGameManager::Instance.Get()) {
        s.Set("score", gm->Score());
        s.Set("highScore", gm->HighScore);
        s.Set("money", gm->Money());
        s.Set("hp", gm->HP());
        s.Set("maxHp", gm->MaxHP);
        s.Set("power", gm->Power());
        s.Set("maxPower", gm->MaxPower);
        s.Set("extraLives", gm->GulpoExtraLives);
        s.Set("multiplier", gm->ScoreMultiplier);
        s.Set("isPlaying", gm->IsPlaying);
        s.Set("skinData", gm->SkinData);
        s.Set("lastRewardTime", gm->LastRewardRecivedTime);
    }
    return s;
}

}  // namespace gulpo
