#pragma once

#include <string>

#include "platform/core/Component.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Math.hpp"
#include "platform/core/Ref.hpp"
#include "platform/core/Sequence.hpp"

namespace gulpo {

// Effects at a position, the player's particle sets, the border burn and the vomiting stream.
class ParticleManager : public platform::Behaviour<ParticleManager> {
  public:
    platform::Ref<platform::GameObject> Player;
    platform::Ref<platform::GameObject> PlayerSparkParticle;

    void Start() override;
    void Update() override;
    ParticleManager* GetReference() { return this; }

    void SpawnBadFoodParticle(float x, float y, float z);
    void SpawnGoodFoodParticle(float x, float y, float z);
    void SpawnZumbarExplosion(float x, float y, float z);
    void SpawnTarmunExposion(float x, float y, float z);
    void SpawnUltimateExposion(float x, float y, float z);
    void SpawnMoneyExposion(float x, float y, float z);
    void SpawnAudiExposion(float x, float y, float z);
    void SpawnVWExposion(float x, float y, float z);
    void SpawnStarExposion(float x, float y, float z);

    void SetPlayerParticle(const std::string& name);
    void DisableAllPlayerParticles();
    void SetPlayerVomitingAlkohol(bool set);

    int VomitingAlkoholCount() const { return vomitingAlkoholCount; }

  private:
    void UpdateSparkParticle();
    void DamagePlayerWhenHittingBorder();
    void SpawnPlayerBurningText();
    platform::Sequence SpawnAlkohol();
    void PlayAt(const platform::Ref<platform::GameObject>& effect, platform::Vec3 where);
    void Burn(float sparkY);

    int vomitingAlkoholCount = 0;
    // Where the burn's sparks sit on Gulpo while he touches the top or the bottom border: a y
    // offset from his centre, in his local units (it scales with him).
    float playerSparkParticleTopY = 0.577f;
    float playerSparkParticleBottomY = -0.577f;
    bool playerVomitingAlkohol = false;
    bool didPlayerVomitingAlkholStart = false;
};

}  // namespace gulpo
