#pragma once

#include "platform/core/Component.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Ref.hpp"

namespace gulpo {

// Lays background tiles end to end ahead of the player, in groups of five.
class BackgroundPlacer : public platform::Behaviour<BackgroundPlacer> {
  public:
    platform::Ref<platform::GameObject> Player;

    void Start() override;
    void Update() override;
    void Reset();

    float SpawnPositionX() const { return spawnPositionX; }
    float Trigger() const { return trigger; }

  private:
    float ViewRight() const;
    float spawnPositionX = 34.5f;
    float spawnPositionY = 0;
    float spawnPositionZ = 1;
    float distance = 34.5f;
    float trigger = 0;
    float spawnCount = 5;
    float triggerCopy = 0;
    float spawnPositionXCopy = 0;
};

}  // namespace gulpo
