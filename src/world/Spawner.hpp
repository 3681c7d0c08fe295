#pragma once

#include <string>

#include "platform/core/Component.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Ref.hpp"
#include "platform/render/Sprite.hpp"

namespace gulpo {

// Lays batches of food columns and, half a column further on, special-object slots ahead of the
// player.
class Spawner : public platform::Behaviour<Spawner> {
  public:
    bool CanSpawn = true;
    platform::Ref<platform::GameObject> Player;

    void Start() override;
    void Update() override;

    void Reset();
    platform::SpriteRef GetFoodRandomSprite(const std::string& food);

    float SpawnPositionX() const { return spawnPositionX; }
    float SpecialObjectSpawnPositionX() const { return specialObjectSpawnPositionX; }
    float Trigger() const { return trigger; }
    bool CanSpawnMultipleOnSameX() const { return canSpawnMultipleOnSameX; }
    int Index() const { return index; }
    // The template a special-object slot takes for a draw of 1 to 130; none outside that range.
    platform::Ref<platform::GameObject> SpecialObjectFor(int chance) const;

  private:
    void SpawnBatch();
    void SpawnSpecialObject();
    void SpawnFood(float x, float y, float z);
    platform::GameObject& Place(const platform::Ref<platform::GameObject>& tmpl, platform::Vec3 at);

    float spawnPositionX = 10;
    float spawnPositionMinY = 0;
    float spawnPositionMaxY = 0;
    float spawnPositionZ = 1;
    float specialObjectDistance = 0;
    float specialObjectSpawnPositionX = 0;
    float specialObjectSpawnPositionXCopy = 0;
    float trigger = -6;
    float distance = 6;
    int foodSpawnChance = 95;
    int goodFoodSpawnChance = 0;
    int specialObjectSpawnChance = 15;
    int moneySpawnChance = 55;
    int spawnMultipleBadFoodsOnXChance = 4;
    int giveEnemyMovementChance = 20;
    int spawnCount = 0;
    int spawnAmount = 10;
    int index = 0;
    int scoreNeedTToSpawnMultipleBadFood = 100;
    int scoreNeededToSpawnSpecialGooFood = 100000;
    int savetyForInifiniteLoop = 0;
    float triggerCopy = 0;
    float spawnPositionXCopy = 0;
    bool canSpawnMultipleOnSameX = false;
};

}  // namespace gulpo
