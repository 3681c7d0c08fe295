#include "world/BackgroundPlacer.hpp"

#include <limits>

#include "platform/core/Scene.hpp"
#include "platform/render/Camera.hpp"
#include "state/GameFacts.hpp"
#include "state/Resources.hpp"

namespace gulpo {

void BackgroundPlacer::Start() {
    if (platform::GameObject* p = scene().FindWithTag("Player")) Player = p->ref();
    triggerCopy = trigger;
    spawnPositionXCopy = spawnPositionX;
}

// The right edge of the main camera's view, in world units.
float BackgroundPlacer::ViewRight() const {
    platform::Camera* cam = platform::Camera::Main(scene());
    if (!cam) return -std::numeric_limits<float>::infinity();
    return cam->transform().position().x + cam->orthographicSize * GameFacts::kAspect;
}

void BackgroundPlacer::Update() {
    // The camera runs ahead of the player at a run's start: the next batch also comes as soon as
    // the view would pass the end of the tiles laid so far, so no plain sky shows at its edge.
    bool viewPastTiles = ViewRight() >= spawnPositionX - distance * 0.5f;
    if (Player->transform().position().x < trigger && !viewPastTiles) return;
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
