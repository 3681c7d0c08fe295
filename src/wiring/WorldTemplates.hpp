#pragma once

namespace platform {
class Scene;
class SpriteLibrary;
}  // namespace platform

namespace gulpo {

class Resources;

// The inactive templates that the spawner, the background placer and the event handlers copy:
// food, money, every encounter, the background tile and the opening transition's figure.
class WorldTemplates {
  public:
    static void Build(platform::Scene& scene, platform::SpriteLibrary& sprites, Resources& resources);

    // Draw orders of the world's layers.
    static constexpr int kBackgroundOrder = -100;
    static constexpr int kFoodOrder = 10;
    static constexpr int kEncounterOrder = 20;
    static constexpr int kTransitionOrder = 200;
};

}  // namespace gulpo
