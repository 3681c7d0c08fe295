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

    // Distances and positions are in world units; chances are percent, against a draw of 1 to 100.
    float spawnPositionX = 10;              // x of the next food column
    float spawnPositionMinY = 0;            // lowest y of food: one unit above the screen's bottom
    float spawnPositionMaxY = 0;            // highest y of food: one unit below the screen's top
    float spawnPositionZ = 1;               // drawing depth of food
    float specialObjectDistance = 0;        // space between special-object slots (= distance)
    float specialObjectSpawnPositionX = 0;  // x of the next special-object slot
    float specialObjectSpawnPositionXCopy = 0;  // its first value, restored by Reset
    float trigger = -6;                     // the player passing this x lays the next batch
    float distance = 6;                     // space between food columns
    int foodSpawnChance = 95;               // a column gets food
    int goodFoodSpawnChance = 0;            // food is good: 35 while hurt, else 20 (set per column)
    int specialObjectSpawnChance = 15;      // a column also fills a special-object slot
    int moneySpawnChance = 55;              // a slot's draw of 1 to 130 up to this gives money
    int spawnMultipleBadFoodsOnXChance = 4; // bad food comes several on one x (past the score below)
    int giveEnemyMovementChance = 20;       // a single bad food moves
    int spawnCount = 0;                     // columns laid in this batch
    int spawnAmount = 10;                   // columns per batch
    int index = 0;                          // name of the next food object; wraps to 0
    int scoreNeedTToSpawnMultipleBadFood = 100;       // points past which bad food may come several
    int scoreNeededToSpawnSpecialGooFood = 100000;    // points from which good food looks special
    int savetyForInifiniteLoop = 0;         // set around the several-on-one-x loop; nothing reads it
    float triggerCopy = 0;                  // trigger's first value, restored by Reset
    float spawnPositionXCopy = 0;           // spawnPositionX's first value, restored by Reset
    bool canSpawnMultipleOnSameX = false;   // the score has passed scoreNeedTToSpawnMultipleBadFood
};

}  // namespace gulpo
