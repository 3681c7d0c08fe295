#include "world/BackgroundPlacer.hpp"

#include "core/Resources.hpp"
#include "platform/Scene.hpp"

namespace gulpo {

void BackgroundPlacer::Start() {
    if (platform::GameObject* p = scene().FindWithTag("Player")) Player = p->ref();
    triggerCopy = trigger;
    spawnPositionXCopy = spawnPositionX;
}

void BackgroundPlacer::Update() {
    if (Player->transform().position().x < trigger) return;
    for (int i = 0; float(i) < spawnCount; ++i) {
        scene().Instantiate(*Resources::Instance->BackgroundPrafab,
                            {spawnPositionX, spawnPositionY, spawnPositionZ}, 0);
        spawnPositionX += distance;
        if (float(i) == spawnCount - 1) trigger = spawnPositionX - distance - 20;
    }
}

void BackgroundPlacer::Reset() {
    trigger = triggerCopy;
    spawnPositionX = spawnPositionXCopy;
}

}  // namespace gulpo
